"""BRINDEXT.COM short of memory (LOADFIX -N below it, blocks of a few KiB
above its need): in setup mode and in transfer mode (the protocol menu, the file
prompt, the picker) a window that cannot be opened shows the DOS error box
once and its dialog draws nothing; the screen after the run is the screen
before it, cell for cell, cursor included.

What each block size must give is worked out by a model of DOS's memory:
the program keeps its need and leaves one free block; each window takes
its paragraphs and a header; the picker's list takes what its windows
leave, one name a paragraph. The model writes the key script (a key for
each error box) and what the run must show.

    python3 tests/world_scenarios/short_memory_scenarios.py BUILD_DIR [--world dosbox|dosboxx]
"""

import struct
import sys
from pathlib import Path

sys.path[:0] = [str(Path(__file__).resolve().parents[1] / d) for d in ("worlds", "lib")]
import built  # noqa: E402
import dos_run  # noqa: E402
import free_memory  # noqa: E402
import harness  # noqa: E402
import scenario_file  # noqa: E402
import screen_dump  # noqa: E402

DATA = Path(__file__).resolve().parent.parent / "scenarios" / "data"
# KEYFEED dumps the screen at each marker that a program's INT 16h reaches,
# running on over markers that follow one another: the screen before the
# program is dumped by READKEY.COM, which takes a key after its marker,
# the one after it by PEEK.COM.
# Paragraphs of each window: 32 bytes and its cells.
BACKGROUND, MENU_HELP, MENU, FORM, BOX = 252, 32, 89, 173, 28
PROMPT, PICKER_HELP, NOTICE, LIST_WINDOW = 42, 28, 40, 50
LIST_WANTED = 0x400
FILES = 70  # in C:\ZIPS, more than a short list holds
NAMES_PER_PAGE = 19
# KEYFEED keeps its key file resident: every script is padded to one size
# (with keys never read), so that the block is the measured one.
KEY_WORDS = 48
DRIVER_ROOM = 170  # paragraphs free in which CHILD.COM loads in both worlds


class Model:
    """DOS's free blocks in address order (the holes below the program and
    the block after its need), windows taken by first fit and given back
    as a stack; the key script and the snapshots' labels as the run goes."""

    def __init__(self, holes, free):
        self.blocks = list(holes) + [free]
        self.taken = []
        self.keys = []
        self.snaps = []

    @property
    def largest(self):
        return max(self.blocks)

    def snap(self, label):
        self.keys.append("snap")
        self.snaps.append(label)

    def take(self, paragraphs):
        """DOS 48h: the first block that holds it, split after a header,
        or given whole when it fits exactly."""
        for i, size in enumerate(self.blocks):
            if paragraphs <= size:
                self.taken.append(list(self.blocks))
                self.blocks[i] = size - paragraphs - 1 if paragraphs < size else 0
                return True
        return False

    def open(self, paragraphs):
        if self.take(paragraphs):
            return True
        if self.take(BOX):
            self.close()
            self.snap("box")
            self.keys.append("Enter")
        return False

    def close(self):
        self.blocks = self.taken.pop()


def setup_model(holes, free):
    """Setup mode: slot A's form opened and left with Esc, then Esc at the
    menu; every failed window is as if the user had left its dialog."""
    m = Model(holes, free)
    background = m.open(BACKGROUND)
    menus = 0
    while m.open(MENU_HELP):
        if not m.open(MENU):
            m.close()
            break
        menus += 1
        m.snap("menu")
        m.close()
        m.close()
        if menus == 2:
            m.keys.append("Esc")
            break
        m.keys.append('"a"')
        if m.open(MENU_HELP):
            if m.open(FORM):
                m.snap("form")
                m.keys.append("Esc")
                m.close()
            m.close()
    if background:
        m.close()
    return m


def transfer_model(holes, free):
    """/U with slot C (XFER %C %B %F): ZIPS\\ at the prompt, the picker's
    last page, Up to its last name and Enter. Returns (model, names held)."""
    m = Model(holes, free)
    if not m.open(MENU_HELP):
        return m, None
    if not m.open(MENU):
        return m, None
    m.snap("menu")
    m.keys.append('"c"')
    m.close()
    m.close()
    if not m.open(PROMPT):
        return m, None
    m.keys += ['"zips\\"', "Enter"]
    m.close()
    for window in (PICKER_HELP, NOTICE, LIST_WINDOW):
        if not m.open(window):
            return m, None
    held = min(LIST_WANTED, m.largest)
    pages = -(-min(held, FILES) // NAMES_PER_PAGE)
    m.keys += ["Down", "Enter"] * (pages - 1)  # each page starts on Last Page
    m.snap("picker")
    m.keys += ["Up", "Enter"]
    return m, held


def listed(screen):
    """The names in the list window's rows 4 to 22."""
    names = []
    for row in range(4, 23):
        name = screen.text[row][66:78].strip()
        if name:
            names.append(name)
    return names


def child_name(record):
    """The last word of the command tail CHILD.COM recorded."""
    count = record[0]
    return record[1:1 + count].decode("ascii").split()[-1]


def key_file(keys):
    """A snapshot before the program, its keys, one after it, and padding."""
    words = scenario_file.parse_keys(", ".join(["snap", "Enter"] + keys + ["snap"]))
    if len(words) > KEY_WORDS:
        raise ValueError("%d keys: more than KEY_WORDS" % len(words))
    words += [scenario_file.parse_keys("Esc")[0]] * (KEY_WORDS - len(words))
    return b"".join(struct.pack("<H", w) for w in words)


class Setting:
    def __init__(self, build, transfer):
        self.need = built.linked_symbols(build)["__resident_paragraphs"]
        files = {n: build / n for n in ("BRINDEXT.COM", "KEYFEED.COM", "HOSTSTUB.COM")}
        self.before = ["Y:\\BLANK.COM", "KEYFEED.COM Y:\\KEYS.BIN Y:\\SNAP"]
        if transfer:
            files["BRINDEXT.DAT"] = DATA / "transfer.dat"
            files["XFER.EXE"] = build / "CHILD.COM"
            for n in range(FILES):
                files["ZIPS\\F%02d.ZIP" % n] = b"PK"
            self.before.append("HOSTSTUB.COM 2 S7E1 2400")  # its port must be there
        else:
            files["BRINDEXT.DAT"] = DATA / "lettered.dat"
        self.before += ["TYPE Y:\\SCREEN.TXT", "Y:\\READKEY.COM"]
        serial = dos_run.SERIAL_PORTS if transfer else None
        self.options = dict(files=files, timeout_s=40, settings=serial, runner_files={
            "BLANK.COM": built.program("BLANK.COM"), "PEEK.COM": built.program("PEEK.COM"), "READKEY.COM": built.program("READKEY.COM"),
            "SCREEN.TXT": (DATA / "session.txt").read_bytes(), "KEYS.BIN": key_file([])})
        self.free = free_memory.measure_free(self.before, **self.options)
        self.holes = self.measure_holes(build)

    def measure_holes(self, build):
        """The free blocks below the program's, as MCBCHAIN.COM finds them
        where the program will start (its environment's block stays)."""
        options = dict(self.options)
        options["runner_files"] = dict(options["runner_files"],
                                       **{"MCBCHAIN.COM": (build / "MCBCHAIN.COM").read_bytes()})
        r, _ = free_memory.run_with_free(self.free, 35, "Y:\\MCBCHAIN.COM", **options)
        try:
            data = (r.runner_dir / "MCBCHAIN.OUT").read_bytes()
        finally:
            r.cleanup()
        chain = list(struct.unpack("<%dH" % (len(data) // 2), data))
        own = len(chain) - 1 - chain[::-1].index(0xFFFF)
        return [size for size in chain[:own] if size != 0xFFFF]

    def free_in(self, kib):
        """(block, free paragraphs after the program's need) in a block of kib KiB."""
        block = self.free.block - self.free.overhead - 64 * self.free.loadfix_kib(kib)
        return block, block - self.need - 1

    def run(self, kib, m, program):
        """`program` on the model's keys in a block of kib KiB: why the block
        or the screens are not the model's (None when they are), and the run."""
        options = dict(self.options)
        options["runner_files"] = dict(options["runner_files"], **{"KEYS.BIN": key_file(m.keys)})
        r, got = free_memory.run_with_free(self.free, kib, program, ["Y:\\PEEK.COM"], **options)
        if r.problem():
            return r.problem(), r
        block, _ = self.free_in(kib)
        if got != block:
            return "block %s paragraphs, want %d" % (got, block), r
        return expect_screens(r, m), r


def dumps(r, count):
    return [screen_dump.read(r.runner_dir / ("SNAP%04d.BIN" % n)) if
            (r.runner_dir / ("SNAP%04d.BIN" % n)).exists() else None for n in range(1, count + 1)]


def expect_screens(r, m):
    """Every snapshot taken; each box shows; the menus alike; the screen
    after the run is the one before it."""
    labels = ["before"] + m.snaps + ["after"]
    screens = dumps(r, len(labels))
    if None in screens:
        return "snapshot %d (%s) not taken" % (screens.index(None) + 1, labels[screens.index(None)])
    if (r.runner_dir / ("SNAP%04d.BIN" % (len(labels) + 1))).exists():
        return "more snapshots than the %d expected" % len(labels)
    for label, s in zip(labels, screens):
        if label == "box" and s.text[11][17:36] != "Insufficient memory":
            return "no memory box where one was expected: %r" % s.text[11]
    menus = [s for label, s in zip(labels, screens) if label == "menu"]
    if any(s.data != menus[0].data for s in menus):
        return "the menu after the form is not the menu before it"
    if screens[-1].data != screens[0].data:
        rows = [n for n in range(25) if screens[-1].chars[n] != screens[0].chars[n]
                or screens[-1].attrs[n] != screens[0].attrs[n]]
        return "the screen after the run differs from before (rows %s, cursor %s/%s)" % (
            rows, screens[-1].cursor, screens[0].cursor)
    return None


def setup_case(setting, kib):
    def check():
        _, free = setting.free_in(kib)
        m = setup_model(setting.holes, free)
        why, r = setting.run(kib, m, "BRINDEXT.COM")
        if not why and r.exit_codes[-2] != 0:
            why = "exit code %s" % r.exit_codes[-2]
        if not why and (r.workdir / "c" / "BRINDEXT.DAT").read_bytes() != (DATA / "lettered.dat").read_bytes():
            why = "BRINDEXT.DAT changed"
        if not why:
            sys.stdout.write("%s: setup, %d KiB: %d paragraphs free, %d error boxes, %s" % (
                dos_run.default_world, kib, free, m.snaps.count("box"),
                "form shown" if "form" in m.snaps else "menu shown" if "menu" in m.snaps else "nothing shown")
                + "\n")
        return why, r
    return check


def transfer_case(setting, kib):
    def check():
        _, free = setting.free_in(kib)
        m, held = transfer_model(setting.holes, free)
        why, r = setting.run(kib, m, "BRINDEXT.COM /U")
        record = r.workdir / "c" / "CHILD.OUT"
        if not why and held is None and record.exists():
            why = "the driver ran"
        if not why and held is not None:
            page = listed(dumps(r, len(m.snaps) + 1)[-1])
            on_last_page = min(held, FILES) - NAMES_PER_PAGE * ((min(held, FILES) - 1) // NAMES_PER_PAGE)
            if len(page) != on_last_page:
                why = "%d names on the last page, want %d of %d held" % (len(page), on_last_page, held)
            elif not record.exists():
                why = "the driver did not run"
            elif child_name(record.read_bytes()) != "zips\\" + page[-1]:
                why = "the driver got %r, the last name shown was %r" % (
                    child_name(record.read_bytes()), page[-1])
        if not why:
            sys.stdout.write("%s: /U, %d KiB: %d paragraphs free, %d error boxes, %s" % (
                dos_run.default_world, kib, free, m.snaps.count("box"),
                "%d names held in the list" % held if held is not None else "nothing run")
                + "\n")
        return why, r
    return check


def room_above_need(setting):
    """Ten KiB sizes of block from the smallest that leaves room after the need."""
    first = (setting.need + 1) // 64
    return [k for k in range(first, first + 11) if setting.free_in(k)[1] >= 0][:10]


def cases(build):
    """Setup mode in eight blocks from the smallest above the program's need
    (every class of the model, up to every window open); /U in the largest
    block in which the menu cannot open, and in three in which the driver
    also finds room after the picker in both worlds (EXEC is left out of
    the model: DOSBox-X's larger environment needs more, measured 113
    paragraphs free too few there, 170 enough)."""
    setup = Setting(build, transfer=False)
    transfer = Setting(build, transfer=True)
    for kib in room_above_need(setup)[:8]:
        yield "setup mode in a block of %d KiB" % kib, setup_case(setup, kib)
    kibs = room_above_need(transfer)
    menu_short = [k for k in kibs if transfer.free_in(k)[1] < MENU]
    driver_fits = [k for k in kibs if transfer.free_in(k)[1] >= DRIVER_ROOM][:3]
    for kib in menu_short[-1:] + driver_fits:
        yield "/U in a block of %d KiB" % kib, transfer_case(transfer, kib)


if __name__ == "__main__":
    build = dos_run.program_dir(sys.argv, ["BRINDEXT.COM", "BRINDEXT.COM.elf", "KEYFEED.COM",
                                              "HOSTSTUB.COM", "CHILD.COM", "MCBCHAIN.COM"])
    sys.exit(harness.run_cases(list(cases(build))))
