"""BRINDEXT's INT 24h filter in DOSBox, which never raises INT 24h itself:
CRIT24.COM, run as the transfer child of slot A, raises it with the stack
DOS builds, and CRITREC.COM, resident before BRINDEXT starts, records what
reached it (the layouts are in tests/dos/crit24.asm and critrec.asm).

CRITREC's "started" entry is the handler in BRINDEXT's PSP; its "later"
entry is the vector BRINDEXT finds in force before the child. A frame with
the child's CS must reach "started", one with BRINDEXT's CS "later", each
with the stack and registers as the child left them and AL = 3 on return.
The same two INT 24h without BRINDEXT (no filter, so both reach "started")
show that a difference under BRINDEXT is the filter's.

    python3 tests/world_scenarios/critical_scenarios.py BUILD_DIR
"""

import shutil
import struct
import sys
import tempfile
from pathlib import Path

sys.path[:0] = [str(Path(__file__).resolve().parents[1] / d) for d in ("worlds", "lib")]
import config_images  # noqa: E402
import dos_run  # noqa: E402
import harness  # noqa: E402

ENTER = 0x1C0D
PROGRAMS = ("BRINDEXT.COM", "KEYFEED.COM", "CRITREC.COM", "HOSTSTUB.COM", "CRIT24.COM")

# CRIT24.OUT's mask bits, from tests/dos/crit24.asm.
MASK_BITS = ["no CRITREC", "AH on return", "BX", "CX", "DX", "SI", "DI", "BP", "DS", "ES",
             "SP on return", "FLAGS on return", "the frame on the child's stack",
             "the registers the handler was entered with",
             "the handler's SS:SP, IRET frame or the frame above it",
             "the FLAGS the handler was entered with"]


def configuration():
    # Global file names allowed in sending: no file-name check.
    return config_images.table(config_images.record(b"Critical error child", b"CRIT24", send_flags=b"YY"))


def verdict(out, want):
    """Why CRIT24.OUT's two entries differ from want, a list of
    ((started, later) counts) per case; None if they do not."""
    if len(out) != 14:
        return "CRIT24.OUT has %d bytes, want 14" % len(out)
    problems = []
    for case, (what, counts) in enumerate(want):
        started, later, al, mask = struct.unpack_from("<HHBH", out, 7 * case)
        if (started, later) != counts:
            problems.append("%s: calls through started, later %r, want %r"
                            % (what, (started, later), counts))
        if al != 3:
            problems.append("%s: AL %02Xh on return, want 03h" % (what, al))
        if mask:
            changed = [name for bit, name in enumerate(MASK_BITS) if mask >> bit & 1]
            problems.append("%s: changed: %s" % (what, ", ".join(changed)))
    return "; ".join(problems) or None


def scenario(build, commands, want, child="CRIT24.COM"):
    programs = Path(tempfile.mkdtemp(prefix="brindext-crit-"))
    try:
        for name in PROGRAMS[:-1]:
            shutil.copyfile(build / name, programs / name)
        r = dos_run.run(commands,
                        files={"BRINDEXT.DAT": configuration(), child: build / "CRIT24.COM"},
                        mounts={"D": programs},
                        runner_files={"KEYS.BIN": struct.pack("<H", ENTER)},
                        settings=dos_run.SERIAL_PORTS, timeout_s=30)
    finally:
        shutil.rmtree(programs, ignore_errors=True)
    if r.problem():
        return r.problem(), r
    if r.exit_codes != [0] * len(commands):
        return "exit codes %r of %r, want 0" % (r.exit_codes, commands), r
    out = r.folder / "CRIT24.OUT"
    if not out.exists():
        return "CRIT24.COM wrote no CRIT24.OUT", r
    return verdict(out.read_bytes(), want), r


def main():
    build = dos_run.program_dir(sys.argv, PROGRAMS)
    resident = ["D:\\KEYFEED.COM Y:\\KEYS.BIN Y:\\SNAP", "D:\\CRITREC.COM"]
    through_filter = resident + ["D:\\HOSTSTUB.COM 1 S8N1 9600", "D:\\BRINDEXT.COM /U"]
    cases = [
        ("INT 24h of a transfer child: its CS to the handler BRINDEXT started with, "
         "BRINDEXT's CS to the vector in force before the child, all else kept",
         lambda: scenario(build, through_filter,
                          [("child's CS", (1, 0)), ("BRINDEXT's CS", (1, 1))])),
        # The filter's two targets are chosen once for the three tries of the
        # name (CRIT24, CRIT24.COM, CRIT24.EXE), each a call of the core.
        ("the same through the filter after two failed tries, the child found as CRIT24.EXE",
         lambda: scenario(build, through_filter,
                          [("child's CS", (1, 0)), ("BRINDEXT's CS", (1, 1))], "CRIT24.EXE")),
        ("the same INT 24h with no filter: both reach the handler, nothing changed",
         lambda: scenario(build, resident + ["CRIT24.COM"],
                          [("first", (1, 0)), ("second", (2, 0))])),
    ]
    return harness.run_cases(cases)


if __name__ == "__main__":
    sys.exit(main())
