"""Runs every screen scenario (tests/scenarios/*.scn) on the real program in
DOSBox and on the simulated PC, and checks that both worlds show the
expected screens, leave the expected files and end the same way.

    python3 tests/world_scenarios/screen_scenarios.py BUILD_DIR [SCENARIO.scn ...]
        [--update]   write the expect blocks from the DOSBox run (review them)
        [--no-sim]   DOSBox only, for a build without sim_run
        [--sim-only] the simulated PC only, against the expect blocks:
                     needs no DOSBox (CTest's sim.screen_scenarios)
        [--keep]     keep every run's folders, not only the failing ones

BUILD_DIR holds KEYFEED.COM, each scenario's PROGRAM.COM and sim_run, and
HOSTSTUB.COM and CHILD.COM for the scenarios that use them. The form of a
scenario is described in scenario_file.py.

In DOSBox, C: holds only the scenario's files (the children among them);
KEYFEED.COM, HOSTSTUB.COM and the program are copied to D:, the key script
and the dumps live on Y:. The screen is cleared first, so that the program
starts on a blank one as on the sim. The batch runs KEYFEED, then HOSTSTUB
(whose keyboard entries so reach KEYFEED), TYPE of the `screen` text, the
program, and the `after` lines in C:\\AFTER; the sim starts with the screen
that TYPE leaves (screen_dump.typed).
KEYFEED creates Y:\\SNAPEND.BIN when the program asks for a key after the
last one, which is where the sim's run ends (OutOfKeys), so DOSBox is
stopped there. A failing scenario's folders are kept and named.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path[:0] = [str(Path(__file__).resolve().parents[1] / d) for d in ("worlds", "lib")]
import built  # noqa: E402
import dos_run  # noqa: E402
import harness  # noqa: E402
import scenario_file  # noqa: E402
import screen_dump  # noqa: E402

SCENARIOS = Path(__file__).resolve().parent.parent / "scenarios"
MACHINES = {"vga": "svga_s3", "hercules": "hercules"}
# What DOSBox's shell puts in every program's environment.
DOSBOX_ENVIRONMENT = [("PATH", "Z:\\"), ("COMSPEC", "Z:\\COMMAND.COM")]
# ... and FreeCOM's, from the boot floppy's A:, in the FreeDOS world.
WORLD_ENVIRONMENT = {"dosbox": DOSBOX_ENVIRONMENT, "dosboxx": DOSBOX_ENVIRONMENT,
                     "freedos": [("PATH", "."), ("COMSPEC", "A:\\COMMAND.COM")]}
# CHILD.OUT's byte of the interrupt controller's mask (port 21h). QEMU's
# BIOS unmasks IRQ 6 (bit 6) for its floppy drives, which the FreeDOS world
# boots from and keeps as A: and B:; DOSBox masks it. IRQ 6 is no port's,
# so in the FreeDOS world it is counted as masked, as in the expectations.
CHILD_RECORD, CHILD_PIC_MASK, IRQ6 = 185, 170, 0x40
SHOWN_ROWS = 3  # differing rows shown per screen
AFTER = "AFTER"  # the current directory of the `after` lines
HOST_SIGNATURE = b"Brindlecom RS232 Interrupt Handler, Version 2.10"


class World:
    """What one run left: screens, the C: tree, and how the program ended."""

    def __init__(self, name, screens, files, end, folder):
        self.name = name
        self.screens = screens  # [Screen]
        self.files = files      # {PATH: bytes}, directories as None
        self.end = end          # "waiting", "exit N" or a failure text
        self.folder = folder    # kept for inspection


def tree(folder):
    out = {}
    for p in sorted(Path(folder).rglob("*")):
        key = p.relative_to(folder).as_posix().upper()
        out[key] = None if p.is_dir() else p.read_bytes()
    return out


def dumps(folder, prefix="SNAP"):
    found = []
    for n in range(1, 10000):
        p = Path(folder) / ("%s%04d.BIN" % (prefix, n))
        if not p.exists():
            break
        found.append(screen_dump.read(p))
    return found


def dos_env(s):
    env = list(WORLD_ENVIRONMENT[dos_run.default_world])
    for name, value in s.env:
        env = [(n, v) for n, v in env if n != name] + [(name, value)]
    return env


def host_entry(build):
    """The offset of HOSTSTUB.COM's handler: its signature's end."""
    image = (build / "HOSTSTUB.COM").read_bytes()
    at = image.find(HOST_SIGNATURE)
    if at < 0:
        raise ValueError("no host signature in HOSTSTUB.COM")
    return 0x100 + at + len(HOST_SIGNATURE)


def run_dosbox(s, build, workdir):
    tools = workdir / "d"
    tools.mkdir()
    for name in ["KEYFEED.COM", s.program + ".COM"] + (["HOSTSTUB.COM"] if s.host is not None else []):
        shutil.copyfile(build / name, tools / name)
    # The program starts on a blank screen (20h/07h, cursor at 0,0), as on
    # the sim, not on DOSBox's banner and mount messages.
    shutil.copyfile(built.program("BLANK.COM"), tools / "BLANK.COM")
    commands = ["D:\\BLANK.COM", "D:\\KEYFEED.COM Y:\\KEYS.BIN Y:\\SNAP"]
    if s.host is not None:
        commands.append(("D:\\HOSTSTUB.COM " + s.host).rstrip())
    runner_files = {"KEYS.BIN": scenario_file.key_bytes(s.keys)}
    if s.screen is not None:
        commands.append("TYPE Y:\\SCREEN.TXT")
        runner_files["SCREEN.TXT"] = s.screen
    program = len(commands)
    commands.append(("D:\\%s.COM %s" % (s.program, s.tail)).rstrip())
    if s.after:
        (workdir / "c" / AFTER).mkdir(parents=True, exist_ok=True)
        commands += ["CD \\" + AFTER] + s.after
    settings = {"serial": {"serial1": s.serial, "serial2": s.serial}} if s.serial else None
    r = dos_run.run(
        commands, files=s.files, folder=workdir / "c", mounts={"D": tools},
        env=dict(s.env), machine=MACHINES[s.display], timeout_s=s.timeout_s,
        settings=settings, runner_files=runner_files,
        stop_file="SNAPEND.BIN")
    screens = dumps(r.runner_dir)
    shutil.move(str(r.workdir), str(workdir / "dosbox"))  # conf, Y: and log
    if r.exit_codes[1] != 0:
        end = "KEYFEED.COM failed with exit code %s" % r.exit_codes[1]
    elif s.host is not None and r.exit_codes[2] != 0:
        end = "HOSTSTUB.COM failed with exit code %s" % r.exit_codes[2]
    elif r.stopped:
        end = "waiting"
    elif r.timed_out:
        end = "timed out after %.0f s, neither waiting for a key nor ended" % r.duration_s
    elif r.exit_codes[program] is None:
        end = "no exit code (%s)" % (r.problem() or "program not found")
    elif r.problem():
        end = "%s after the program (%s)" % (r.problem(), "; ".join(s.after))
    else:
        end = "exit %d" % r.exit_codes[program]
    files = tree(workdir / "c")
    if dos_run.default_world == "freedos":
        for name, content in files.items():
            if name.rpartition("/")[2] == "CHILD.OUT" and content and len(content) == CHILD_RECORD:
                record = bytearray(content)
                record[CHILD_PIC_MASK] |= IRQ6
                files[name] = bytes(record)
    return World(dos_run.default_world, screens, files, end, workdir)


def run_sim(s, build, workdir):
    cdir = workdir / "sim_c"
    cdir.mkdir()
    for name, content in s.files.items():
        (cdir / name).parent.mkdir(parents=True, exist_ok=True)
        (cdir / name).write_bytes(content)
    if s.after:
        (cdir / AFTER).mkdir(exist_ok=True)
    dump_dir = workdir / "sim_dumps"
    dump_dir.mkdir()
    (workdir / "KEYS.BIN").write_bytes(scenario_file.key_bytes(s.keys))
    command = [str(build / "sim_run"), s.program, "--display", s.display,
               "--tail", (" " + s.tail) if s.tail else "", "--drive-c", str(cdir),
               "--keys", str(workdir / "KEYS.BIN"), "--dumps", str(dump_dir / "SNAP")]
    for name, value in dos_env(s):
        command += ["--env", "%s=%s" % (name, value)]
    if s.host is not None:
        command += ["--host", s.host, "--host-entry", "%X" % host_entry(build)]
    if s.children:
        command += ["--child-image", str(build / "CHILD.COM")]
    for line in s.after:
        command += ["--after", line]
    if s.screen is not None:
        (workdir / "SCREEN.BIN").write_bytes(screen_dump.typed(s.screen))
        command += ["--screen", str(workdir / "SCREEN.BIN")]
    try:
        p = subprocess.run(command, capture_output=True, text=True, timeout=60)
        out = p.stdout.strip().splitlines()
        (workdir / "sim.log").write_text(p.stdout + p.stderr)
        if p.returncode == 0 and out and out[-1].startswith("ended: "):
            end = out[-1][len("ended: "):]
        else:
            last = (p.stderr.strip().splitlines() or ["(no output)"])[-1]
            end = "sim_run failed (status %d): %s" % (p.returncode, last)
    except subprocess.TimeoutExpired:
        end = "sim_run timed out"
    return World("sim", dumps(dump_dir), tree(cdir), end, workdir)

# ---- Comparing -----------------------------------------------------------------


def _column(a, b):
    return next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))


def screen_diff(label_a, a_text, a_attrs, a_cursor, label_b, b_text, b_attrs, b_cursor):
    """Short lines naming the first differing rows, or []."""
    out = []
    width = max(len(label_a), len(label_b))
    rows = [r for r in range(scenario_file.ROWS)
            if a_text[r] != b_text[r] or a_attrs[r] != b_attrs[r]]
    for r in rows[:SHOWN_ROWS]:
        if a_text[r] != b_text[r]:
            col = _column(a_text[r], b_text[r])
            out += ["row %d text, from column %d:" % (r, col),
                    "  %-*s |%s|" % (width, label_a, a_text[r]),
                    "  %-*s |%s|" % (width, label_b, b_text[r]),
                    "  %-*s  %s^" % (width, "", " " * col)]
        if a_attrs[r] != b_attrs[r]:
            col = _column(a_attrs[r], b_attrs[r])
            out += ["row %d attributes, from column %d:" % (r, col),
                    "  %-*s %s" % (width, label_a, scenario_file.attr_runs(a_attrs[r])),
                    "  %-*s %s" % (width, label_b, scenario_file.attr_runs(b_attrs[r]))]
    if len(rows) > SHOWN_ROWS:
        out.append("(%d more rows differ: %s)" % (
            len(rows) - SHOWN_ROWS, " ".join(str(r) for r in rows[SHOWN_ROWS:])))
    if a_cursor != b_cursor:
        out.append("cursor: %s %d %d, %s %d %d" % (label_a, *a_cursor, label_b, *b_cursor))
    return out


def _screen(sc):
    return sc.text, sc.attrs, sc.cursor


def file_diff(name, a_label, a, b_label, b):
    def size(x):
        return "absent" if x is None else "%d bytes" % len(x)
    if a == b:
        return []
    if a is None or b is None or len(a) != len(b):
        at = ""
    else:
        at = ", first difference at offset %d (%02X, %02X)" % (
            _column(a, b), a[_column(a, b)], b[_column(a, b)])
    return ["file %s: %s %s, %s %s%s" % (name, a_label, size(a), b_label, size(b), at)]


def compare(s, worlds):
    """Problems as lines; [] when every world matches the expectations and
    the others."""
    problems = []
    want_snaps = max([s.snaps] + list(s.screens))
    for w in worlds:
        if not w.end.startswith(("waiting", "exit ")):
            problems.append("%s: %s" % (w.name, w.end))
        elif s.expected_end and w.end != s.expected_end:
            problems.append("%s: ended %r, want %r" % (w.name, w.end, s.expected_end))
    if len(worlds) == 2 and worlds[0].end != worlds[1].end:
        problems.append("ends differ: %s %r, sim %r" % (worlds[0].name, worlds[0].end, worlds[1].end))

    shown = 0  # screens shown in full; later ones are only named
    for n in range(1, want_snaps + 1):
        expected = s.screens.get(n)
        got = [w for w in worlds if len(w.screens) >= n]
        missing = ["%s (%d written)" % (w.name, len(w.screens)) for w in worlds if w not in got]
        if missing:
            problems.append("snap %d: no dump from %s" % (n, ", ".join(missing)))
        if expected is None and got:
            problems.append("snap %d: no expect block (run with --update, then review)" % n)
        differing = []
        for w in got:
            if expected:
                lines = screen_diff("want", expected.text, expected.attrs, expected.cursor,
                                    w.name, *_screen(w.screens[n - 1]))
                if lines:
                    differing.append((w.name, "differs from the expected screen", lines))
        if len(got) == 2 and not differing and got[0].screens[n - 1] != got[1].screens[n - 1]:
            a, b = got[0].screens[n - 1], got[1].screens[n - 1]
            lines = screen_diff(worlds[0].name, *_screen(a), "sim", *_screen(b))
            for r in range(scenario_file.ROWS):
                if a.text[r] == b.text[r] and a.chars[r] != b.chars[r]:
                    col = _column(a.chars[r], b.chars[r])
                    lines.append("row %d column %d: the same glyph from bytes %02X (%s) "
                                 "and %02X (sim)" % (r, col, a.chars[r][col], worlds[0].name,
                                                     b.chars[r][col]))
                    break
            differing.append(("%s and sim" % worlds[0].name, "differ", lines))
        for who, what, lines in differing:
            if shown < 2:
                problems.append("snap %d: %s %s" % (n, who, what))
                problems += ["    " + line for line in lines]
            else:
                problems.append("snap %d: %s %s too" % (n, who, what))
        shown += 1 if differing else 0

    for name, want in sorted(s.expected_files.items()):
        for w in worlds:
            problems += file_diff(name, "want", want, w.name, w.files.get(name))
    if len(worlds) == 2:
        a, b = worlds[0].files, worlds[1].files
        for name in sorted(set(a) | set(b)):
            if name not in s.expected_files:
                problems += file_diff(name, worlds[0].name, a.get(name), "sim", b.get(name))
    return problems


def changed_files(s, world):
    """{path: bytes or None} that --update writes: what the program created,
    changed or removed in C:, and the files the scenario expects already."""
    out = {}
    for name in set(world.files) | set(s.files) | set(s.expected_files):
        now = world.files.get(name)
        if (now is None and name in world.files):
            continue  # a directory
        if name in s.expected_files or s.files.get(name) != now:
            out[name] = now
    return out

# ---- Running ---------------------------------------------------------------------


def load(path, build):
    """The scenario, its children among its files: they are C:'s from the
    start, like the fixtures."""
    s = scenario_file.parse(path)
    for name in s.children:
        s.files[name] = (build / "CHILD.COM").read_bytes()
    return s


def check(path, build, options):
    try:
        s = scenario_file.parse(path)
        needed = [] if options.sim_only else ["KEYFEED.COM", s.program + ".COM"]
        needed += ["HOSTSTUB.COM"] if s.host is not None else []
        needed += ["CHILD.COM"] if s.children else []
        for name in needed:
            if not (build / name).is_file():
                return "no %s in %s" % (name, build)
        s = load(path, build)
    except (scenario_file.FormatError, OSError, ValueError) as why:
        return str(why)
    workdir = Path(tempfile.mkdtemp(prefix="brindext-screen-%s-" % path.stem))
    worlds = [] if options.sim_only else [run_dosbox(s, build, workdir)]
    if options.update:
        d = worlds[0]
        if not d.end.startswith(("waiting", "exit ")):
            return "no update: dosbox %s (kept %s)" % (d.end, workdir)
        path.write_text(scenario_file.rewrite(s, d.screens, changed_files(s, d), d.end),
                        encoding="utf-8")
        s = load(path, build)
    if not options.no_sim:
        worlds.append(run_sim(s, build, workdir))
    problems = compare(s, worlds)
    if problems or options.keep:
        note = "\n    (kept %s)" % workdir
    else:
        shutil.rmtree(workdir, ignore_errors=True)
        note = ""
    return ("\n  " + "\n  ".join(problems) + note) if problems else None


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("scenarios", nargs="*")
    parser.add_argument("--update", action="store_true")
    parser.add_argument("--no-sim", action="store_true")
    parser.add_argument("--sim-only", action="store_true")
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--world", choices=dos_run.WORLDS, default="dosbox")
    options = parser.parse_intermixed_args(argv[1:])
    # Set by tests/harness.cmake while the sim cannot build sim_run.
    options.no_sim = options.no_sim or os.environ.get("SCREEN_SCENARIOS_NO_SIM") == "1"
    if options.sim_only and (options.no_sim or options.update):
        print("FAIL: --sim-only checks the sim against the expect blocks; it takes neither "
              "--no-sim nor --update (which writes them from DOSBox)")
        return 2
    dos_run.use_world(options.world)
    build = Path(options.build).resolve()
    built.use(build)
    # A bare name is one of tests/scenarios.
    paths = [(Path(p) if Path(p).exists() else SCENARIOS / p).resolve()
             for p in options.scenarios] or sorted(SCENARIOS.glob("*.scn"))
    if not paths:
        print("FAIL: no scenarios in %s" % SCENARIOS)
        return 1
    if not options.no_sim and not (build / "sim_run").is_file():
        print("FAIL: no sim_run in %s (give --no-sim to check DOSBox alone)" % build)
        return 1
    if options.no_sim:
        print("note: the sim side is not checked (--no-sim)")
    cases = [(p.name, lambda p=p: check(p, build, options)) for p in paths]
    return harness.run_cases(cases)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
