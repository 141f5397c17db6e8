"""Real files over a real serial line: BRINDEXT.COM /U and /D run our test
driver XMDRV.COM (tests/dos/xmdrv.asm: XMODEM-1K and YMODEM batch) through
a slot of BRINDEXT.DAT, against Debian's lrzsz (sx, rx, sb, rb) on this
machine at the other end of COM1 or COM2 (tests/lib/serial_line.py:
DOSBox 0.74's nullmodem, QEMU's socket). DOSBox-X in WebAssembly has no serial line to
this machine: its cases are skipped.

Each case runs KEYFEED, the stand-in host HOSTSTUB.COM, PORTCHK.COM (the
port as the host has it, and the host takes a byte from Linux), BRINDEXT,
PORTCHK.COM again, and checks:
  - the files' bytes on the other side (XMODEM pads its last block with
    1Ah: the first N bytes and the padding; YMODEM sends the length);
  - BRINDEXT's exit code, and the driver's in its report (-r);
  - the port after the run as before it (LCR, divisor, IER, MCR, the
    8259's mask, the vector), and the host's handler taking Linux's byte;
    a friendly slot gets only the UART back, the mask and vector stay the
    driver's, and the byte waits unread;
  - nothing else changed on C:.
The driver alone, without BRINDEXT, leaves the port its own and the host
deaf. UNREAD.COM's slots (tests/dos/unread.asm) leave Linux's byte
unread in the UART behind the driver's own handler: as the port comes back
the host's handler must take it, and the next byte too. The demo's slot D (demo/demo.py) moves a file each way with the
demo's own Linux end (demo/linux_end.py), as ./run.sh --demo runs it. QEMU's UART is not paced by its speed; DOSBox's is (11.5 KB/s at
115200 baud), so the large file is 300,000 bytes on FreeDOS and 30,000 in
DOSBox. Each case prints its bytes, times and the port after the run.

    python3 tests/world_scenarios/real_transfer_scenarios.py BUILD_DIR [--world W]
"""

import os
import random
import resource
import shutil
import sys
import tempfile
import threading
from pathlib import Path

TOP = Path(__file__).resolve().parents[2]
sys.path[:0] = [str(TOP / "tests" / d) for d in ("worlds", "lib")] + [str(TOP / "demo")]
import config_images  # noqa: E402
import dos_run  # noqa: E402
import harness  # noqa: E402
import linux_end  # noqa: E402
import scenario_file  # noqa: E402
import screen_dump  # noqa: E402
import serial_line  # noqa: E402
import set_up  # noqa: E402

TOOLS = ("BRINDEXT.COM", "XMDRV.COM", "UNREAD.COM", "HOSTSTUB.COM", "PORTCHK.COM", "KEYFEED.COM")
REPORT = "XMDRV.RES"
# The driver's words after its mode: a locked speed and 8N1 (the host runs
# at 2400 7E1), or the host's own setting through the macros.
LOCKED = b" -c%C -b115200 -l8N1 -t3 -rY:\\" + REPORT.encode()
THE_HOSTS = b" -c%C -b%B -l%D%P%S -t3 -rY:\\" + REPORT.encode()
DRIVER = b"%XXMDRV.COM "
# UNREAD.COM ends with Linux's byte waiting in the UART and its own handler,
# which only ends the interrupt, behind the vector; its IRQ masked or not.
UNREAD = b"%XUNREAD.COM %C "
UNREAD_REPORT = "UNREAD.RES"
SLOTS = config_images.table(
    config_images.record(b"XMODEM-1K", DRIVER + b"SX" + LOCKED + b" %F",
                         DRIVER + b"RX" + LOCKED + b" %f"),
    config_images.record(b"YMODEM batch", DRIVER + b"SB" + LOCKED + b" %F",
                         DRIVER + b"RB" + LOCKED, send_flags=b"YY", receive_flags=b"NN"),
    config_images.record(b"XMODEM-1K, friendly", DRIVER + b"SX" + LOCKED + b" %F",
                         DRIVER + b"RX" + LOCKED + b" %f", friendly=b"Y"),
    config_images.record(b"XMODEM-1K, host's setting", DRIVER + b"SX" + THE_HOSTS + b" %F",
                         DRIVER + b"RX" + THE_HOSTS + b" %f"),
    config_images.record(b"A byte left, IRQ masked", UNREAD + b"M Y:\\" + UNREAD_REPORT.encode()),
    config_images.record(b"A byte left, IRQ unmasked", UNREAD + b"U Y:\\" + UNREAD_REPORT.encode()),
)
HOSTS = {1: "1 S7E1 2400", 2: "2 S8N1 115200"}
NO_LINE = "DOSBox-X in WebAssembly has no serial line to this machine"
# The screen that the guide's picture of the demo's upload is drawn from.
PICTURE_SCREEN = TOP / "docs" / "pictures" / "real_upload.bin"


def data(size, seed):
    return random.Random(seed).randbytes(size)


def big():
    return 300000 if dos_run.default_world == "freedos" else 30000


BATCH = {"S0.BIN": 0, "S1.BIN": 1, "S127.BIN": 127, "S128.BIN": 128, "S1024.BIN": 1024,
         "S1025.BIN": 1025}


class Case:
    """direction "/U" or "/D"; keys as typed; dos and linux: {name: bytes}
    on each side before the run; lrzsz: its command (run in the Linux
    folder); sent: {name: bytes} that must arrive on the other side,
    padded (XMODEM) or exact (YMODEM); kill_after: bytes after which lrzsz
    is killed; result: the driver's exit code; alone: the driver's command
    line, run without BRINDEXT. Without lrzsz the driver is UNREAD.COM,
    which asks the line for a byte as PORTCHK does and leaves it unread."""

    def __init__(self, name, direction, keys, lrzsz, sent, dos=None, linux=None, port=1,
                 padded=True, friendly=False, kill_after=None, alone=None, result=0):
        self.name, self.direction, self.keys, self.lrzsz = name, direction, keys, lrzsz
        self.sent, self.dos, self.linux = sent, dos or {}, linux or {}
        self.port, self.padded, self.friendly, self.kill_after = port, padded, friendly, kill_after
        self.alone = alone
        # The driver's exit code, in its report: 3 when lrzsz is killed.
        self.result = 3 if kill_after is not None else result


def cases():
    one, small = data(1025, 1), data(128, 2)
    batch = {name: data(size, size) for name, size in BATCH.items()}
    large = data(big(), 3)
    old, new = b"the file that was there before\r\n", data(127, 4)
    uploads = dict(batch, **{"NOTE.TXT": b"not a .BIN"})
    return [
        Case("/U one file, XMODEM-1K, a typed name", "/U", '"a", "DATA.BIN", Enter',
             ["rx", "-c", "DATA.BIN"], {"DATA.BIN": one}, dos={"DATA.BIN": one}),
        Case("/U several, YMODEM batch: *.BIN passed on (global names)", "/U",
             '"b", "*.BIN", Enter', ["rb"], batch, dos=uploads, padded=False),
        Case("/U %d bytes picked from the list of *.XM" % len(large), "/U",
             '"a", "*.XM", Enter, Down, Down, Enter', ["rx", "-c", "BIG.XM"], {"BIG.XM": large},
             dos={"BIG.XM": large}),
        Case("/D one file into a typed name, over the file there after Y", "/D",
             '"a", "IN.BIN", Enter, "y"', ["sx", "-k", "IN.BIN"], {"IN.BIN": new},
             dos={"IN.BIN": old}, linux={"IN.BIN": new}),
        Case("/D a YMODEM batch, the names from the sender", "/D", '"b"',
             ["sb"] + sorted(batch), batch, linux=batch, padded=False),
        Case("/U through a friendly slot: the mask and vector stay the driver's", "/U",
             '"c", "DATA.BIN", Enter', ["rx", "-c", "DATA.BIN"], {"DATA.BIN": small},
             dos={"DATA.BIN": small}, friendly=True),
        Case("/D, sx killed in the middle: the driver gives up, the part kept", "/D",
             '"a", "PART.BIN", Enter', ["sx", "-k", "PART.BIN"], {"PART.BIN": large},
             linux={"PART.BIN": large}, kill_after=len(large) // 3),
        Case("/U, rx killed in the middle: the driver gives up", "/U",
             '"a", "BIG.DAT", Enter', ["rx", "-c", "BIG.DAT"], {"BIG.DAT": large},
             dos={"BIG.DAT": large}, kill_after=len(large) // 3),
        Case("/U of a name that is not there: the driver ends with 2 and cancels rb", "/U",
             '"b", "GONE.BIN", Enter', ["rb"], {}, result=2),
        Case("/U on COM2 with the host's 115200 8N1 from the macros", "/U",
             '"d", "ONE.BIN", Enter', ["rx", "-c", "ONE.BIN"], {"ONE.BIN": b"\x1a"},
             dos={"ONE.BIN": b"\x1a"}, port=2),
        Case("/D on COM2: a YMODEM batch", "/D", '"b"', ["sb", "S1025.BIN", "S1.BIN"],
             {n: batch[n] for n in ("S1025.BIN", "S1.BIN")}, linux=batch, port=2, padded=False),
        # The host's handler must get the byte when the UART or the mask
        # raises the port's interrupt as it comes back, and the next one.
        Case("/U, a byte left unread, the driver's IRQ masked", "/U", '"e"', None, {}),
        Case("/U, a byte left unread, the driver's IRQ unmasked", "/U", '"f"', None, {}),
        Case("/U on COM2, a byte left unread, the driver's IRQ masked", "/U", '"e"', None, {},
             port=2),
        Case("XMDRV SX alone, no BRINDEXT: exit code 0, the port left the driver's", None, None,
             ["rx", "-c", "DATA.BIN"], {"DATA.BIN": one}, dos={"DATA.BIN": one},
             alone="XMDRV.COM SX -c1 -b115200 -l8N1 -t3 DATA.BIN"),
    ]


class Record:
    """PORTCHK.COM's 16 bytes."""

    def __init__(self, raw):
        self.raw = raw
        self.uart, self.mask = raw[0:5], raw[5]
        self.vector = raw[6:10]
        self.taken, self.last = raw[15], raw[14]

    def __str__(self):
        lcr, low, high, ier, mcr = self.uart
        off, seg = int.from_bytes(self.vector[:2], "little"), int.from_bytes(self.vector[2:], "little")
        how = {1: "the host took 'K'", 2: "'K' unread", 0: "no answer"}.get(self.taken, "?")
        return "LCR %02Xh divisor %d IER %02Xh MCR %02Xh mask %02Xh vector %04X:%04X, %s" % (
            lcr, low | high << 8, ier, mcr, self.mask, seg, off, how)


def read_record(r, name):
    p = r.runner_dir / name
    return Record(p.read_bytes()) if p.is_file() and p.stat().st_size == 16 else None


def check_bytes(case, got):
    """None or what is wrong with the files that arrived ({name: bytes})."""
    for name, want in case.sent.items():
        have = got.get(name)
        if have is None:
            return "%s did not arrive (there: %s)" % (name, sorted(got))
        if not case.padded:
            if have != want:
                return "%s: %d bytes arrived, not the %d sent" % (name, len(have), len(want))
            continue
        pad = have[len(want):]
        if have[:len(want)] != want or pad.strip(b"\x1a") or len(have) % 128:
            return "%s: %d bytes arrived, not the %d sent and 1Ah to a block's end" % (
                name, len(have), len(want))
    return None


def folder_files(folder):
    return {p.name.upper(): p.read_bytes() for p in Path(folder).iterdir() if p.is_file()}


def port_problem(case, before, after):
    if before is None or after is None:
        return "PORTCHK wrote no record"
    if before.taken != 1:
        return "the host took no byte before the run: %s" % before
    if case.alone:
        if after.uart == before.uart or after.vector == before.vector or after.taken != 2:
            return "the driver alone left the port as the host had it: %s" % after
        return None
    if after.uart != before.uart:
        return "the UART after the run: %s, before: %s" % (after, before)
    irq = 0x10 if case.port == 1 else 0x08
    if case.friendly:
        if after.mask != before.mask | irq or after.vector == before.vector or after.taken != 2:
            return "a friendly slot got the mask or vector back: %s, before: %s" % (after, before)
        return None
    if after.mask != before.mask or after.vector != before.vector:
        return "the mask or vector after the run: %s, before: %s" % (after, before)
    if after.taken != 1 or after.last != ord(serial_line.ANSWER):
        return "the host took no byte after the run: %s" % after
    return None


def run_case(build, case):
    if dos_run.default_world == "dosboxx":
        raise harness.Skip(NO_LINE)
    linux = Path(tempfile.mkdtemp(prefix="brindext-linux-"))
    try:
        return _run_case(build, case, linux)
    finally:
        shutil.rmtree(linux, ignore_errors=True)


def _run_case(build, case, linux):
    for name, content in case.linux.items():
        (linux / name).write_bytes(content)
    if case.lrzsz:
        receiver = case.lrzsz[0] in ("rx", "rb")
        lrzsz = serial_line.Run(case.lrzsz, linux, kill_after=case.kill_after, receiver=receiver)
    else:
        lrzsz = serial_line.Answer()
    line = serial_line.Line([serial_line.Answer(), lrzsz, serial_line.Answer()])
    port = "serial%d" % case.port
    other = "serial%d" % (3 - case.port)
    settings = {"serial": {port: dos_run.null_modem(line.port), other: "dummy"}}
    check = "PORTCHK.COM %d Y:\\%%s" % case.port
    middle = [case.alone] if case.alone else [
        "KEYFEED.COM Y:\\KEYS.BIN Y:\\SNAP", "BRINDEXT.COM %s" % case.direction]
    commands = ["HOSTSTUB.COM " + HOSTS[case.port], check % "BEFORE.OUT"] + middle + \
        [check % "AFTER.OUT"]
    files = {name: build / name for name in TOOLS}
    files["BRINDEXT.DAT"] = SLOTS
    files.update(case.dos)
    keys = scenario_file.key_bytes(scenario_file.parse_keys(case.keys)) if case.keys else b""
    r = dos_run.run(commands, files=files, settings=settings, timeout_s=60,
                       runner_files={"KEYS.BIN": keys})
    problem = line.finish()
    if r.problem():
        return r.problem(), r
    if problem:
        return problem, r
    want = [0] * len(commands)
    if r.exit_codes != want:
        return "exit codes %r, want %r" % (r.exit_codes, want), r
    before, after = read_record(r, "BEFORE.OUT"), read_record(r, "AFTER.OUT")
    wrong = port_problem(case, before, after)
    if wrong:
        return wrong, r
    changed = [path for path, _ in r.changes()]
    if not case.lrzsz:
        left = r.runner_dir / UNREAD_REPORT
        if not left.is_file() or left.read_bytes() != b"\x01":
            return "UNREAD.COM left no byte waiting in the UART", r
        if changed:
            return "C: changed: %r" % changed, r
        print("  %s: the run %.1f s; after: %s" % (case.name, r.duration_s, after))
        return None, r
    report = (r.runner_dir / REPORT).read_bytes() if (r.runner_dir / REPORT).is_file() else b""
    moved = sum(len(v) for v in case.sent.values())
    if case.result:
        if case.kill_after is not None and not lrzsz.killed:
            return "lrzsz ended before it could be killed", r
        if lrzsz.status == 0:
            return "%s ended well though the driver failed" % case.lrzsz[0], r
        if not report.startswith(b"exit %d files 0 " % case.result):
            return "the driver's report %r, want exit %d" % (report, case.result), r
        if case.direction == "/D":
            part = folder_files(r.folder).get("PART.BIN", b"")
            sent = case.sent["PART.BIN"]
            if changed != ["PART.BIN"] or not part or part != sent[:len(part)] or len(part) >= len(sent):
                return "after the kill C: changed %r, PART.BIN %d of %d bytes" % (
                    changed, len(part), len(sent)), r
            moved = len(part)
        elif changed:
            return "C: changed: %r" % changed, r
        else:
            moved = 0
    else:
        if lrzsz.status != 0:
            return "%s ended with %r: %s" % (case.lrzsz[0], lrzsz.status, lrzsz.stderr[-200:]), r
        got = folder_files(linux if case.direction in ("/U", None) else r.folder)
        wrong = check_bytes(case, got)
        if wrong:
            return wrong, r
        if case.direction != "/D" and set(got) != set(case.sent):
            return "Linux got %s, want %s" % (sorted(got), sorted(case.sent)), r
        if not case.alone:
            want_report = b"exit 0 files %d bytes " % len(case.sent)
            if not report.startswith(want_report):
                return "the driver's report %r, want %r..." % (report, want_report), r
        expected = sorted(case.sent) if case.direction == "/D" else []
        if changed != expected:
            return "C: changed %r, want %r" % (changed, expected), r
    print("  %s: %d bytes, lrzsz %.1f s, the run %.1f s; after: %s" % (
        case.name, moved, lrzsz.seconds, r.duration_s, after))
    return None, r


def picture_problem(snap):
    """In DOSBox 0.74, the screen after the demo's upload must be the one
    that the guide's picture was drawn from (scripts/pictures.py);
    BRINDEXT_UPDATE_PICTURE=1 writes it there instead, for review."""
    if dos_run.default_world != "dosbox":
        return None
    if not snap.is_file():
        return "READKEY.COM never asked for its key: no screen after the upload"
    if os.environ.get("BRINDEXT_UPDATE_PICTURE") == "1":
        PICTURE_SCREEN.write_bytes(snap.read_bytes())
        return None
    if not PICTURE_SCREEN.is_file() or PICTURE_SCREEN.read_bytes() != snap.read_bytes():
        shown = "\n".join(line.rstrip() for line in screen_dump.read(snap).text).rstrip()
        return "the screen after the upload is not %s's:\n%s" % (PICTURE_SCREEN.name, shown)
    return None


def demo_case(build):
    """DEMO.BAT, then BRINDEXT /U and /D with slot D against the demo's
    Linux end: *.TXT goes to Linux, FROMLNX.TXT comes back."""
    if dos_run.default_world == "dosboxx":
        raise harness.Skip(NO_LINE)
    linux = Path(tempfile.mkdtemp(prefix="brindext-linux-"))
    try:
        sent = b"Sent from Linux by sb.\r\n"
        (linux / linux_end.SENT).write_bytes(sent)
        told = []
        end = linux_end.End(linux, told.append)
        serving = threading.Thread(target=end.serve, daemon=True)
        serving.start()
        demo = {p.name: p for p in (build / "demo").iterdir()}
        # READKEY's key, after the upload, is where the screen is dumped.
        keys = scenario_file.parse_keys('"d", "*.TXT", Enter, snap, Enter, "d"')
        r = dos_run.run(["Y:\\BLANK.COM", "CALL DEMO.BAT", "Y:\\KEYFEED.COM Y:\\KEYS.BIN Y:\\SNAP", "BRINDEXT.COM /U",
                         "Y:\\READKEY.COM", "BRINDEXT.COM /D"], files=demo, timeout_s=60,
                        settings={"serial": {"serial1": "dummy", "serial2": dos_run.null_modem(end.port)}},
                        runner_files={"KEYS.BIN": scenario_file.key_bytes(keys),
                                      "KEYFEED.COM": build / "KEYFEED.COM",
                                      "READKEY.COM": build / "READKEY.COM",
                                      "BLANK.COM": build / "BLANK.COM"})
        serving.join(10)
        if r.problem():
            return r.problem(), r
        if r.exit_codes[2:] != [0, 0, 0, 0]:
            return "exit codes of KEYFEED, /U, READKEY and /D: %r" % r.exit_codes[2:], r
        for name in ("HELLO.TXT", "NOTES.TXT"):
            there = linux / name
            if not there.is_file() and (linux / name.lower()).is_file():
                there = linux / name.lower()
            if not there.is_file() or there.read_bytes() != (build / "demo" / name).read_bytes():
                return "%s did not reach Linux whole (there: %s; %s)" % (
                    name, sorted(p.name for p in linux.iterdir()), told), r
        came = r.folder / linux_end.SENT
        if not came.is_file() or came.read_bytes() != sent:
            return "%s did not reach DOS whole (%s)" % (linux_end.SENT, told), r
        if len(told) != 2 or not all(line.endswith(": done") for line in told):
            return "the Linux end: %s" % told, r
        wrong = picture_problem(r.runner_dir / "SNAP0001.BIN")
        if wrong:
            return wrong, r
        print("  the demo: %s" % "; ".join(told))
        return None, r
    finally:
        shutil.rmtree(linux, ignore_errors=True)


def main():
    build = dos_run.program_dir(sys.argv, list(TOOLS))
    if not all(shutil.which(p) for p in ("sx", "rx", "sb", "rb")):
        # As for a world that is not set up: CI runs every one.
        if set_up.in_ci():
            print("FAIL: lrzsz (sx, rx, sb, rb) is not installed, and CI runs every case")
            return 1
        print("skipped: lrzsz (sx, rx, sb, rb) is not installed (scripts/install_deps.sh)")
        return 0
    status = harness.run_cases([(c.name, lambda c=c: run_case(build, c)) for c in cases()]
                               + [("the demo's slot D moves a file each way", lambda: demo_case(build))])
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    print("processor time of the worlds and lrzsz: %.1f s" % (used.ru_utime + used.ru_stime))
    return status


if __name__ == "__main__":
    sys.exit(main())
