"""A protocol whose command is `%$` with no COMSPEC in the environment: the
template gives the bare name COMMAND.COM. This one differs between the
worlds by design, each expectation stated: DOSBox 0.74's EXEC does not find
a bare COMMAND.COM in the current directory, so BRINDEXT shows "File not
found" and runs nothing, and neither does FreeDOS's; DOSBox-X's EXEC finds
its own shell by that name, which runs the rest of the command line (here
CHILD.COM 7).

With the world's own COMSPEC (DOSBox's Z:\COMMAND.COM, FreeCOM on the
FreeDOS floppy's A:) `%$` is that shell in every world, and it runs
CHILD.COM 7. BRINDEXT's exit code is 0 (a driver was started), whatever
the shell's: FreeCOM's COMMAND /C does not pass its child's code on.

    python3 tests/world_scenarios/shell_scenarios.py BUILD_DIR [--world dosbox|dosboxx|freedos]
"""

import struct
import sys
from pathlib import Path

sys.path[:0] = [str(Path(__file__).resolve().parents[1] / d) for d in ("worlds", "lib")]
import config_images  # noqa: E402
import dos_run  # noqa: E402
import harness  # noqa: E402
import screen_dump  # noqa: E402

ENTER = 0x1C0D
SNAP = 0xFFFF
# Whether the shell ran CHILD.COM, by world.
SHELL_RUNS = {"dosbox": False, "dosboxx": True, "freedos": False}


def shell_run(build, env):
    config = config_images.table(config_images.record(b"Shell", b"%$ /C CHILD.COM 7"))
    tools = {n: build / n for n in ("KEYFEED.COM", "HOSTSTUB.COM", "CHILD.COM", "BRINDEXT.COM")}
    # Enter picks slot A; where an error box then waits, the screen is
    # dumped and a second Enter closes it.
    return dos_run.run(["KEYFEED.COM Y:\\KEYS.BIN Y:\\SNAP", "HOSTSTUB.COM 2 S8N1 9600",
                           "BRINDEXT.COM /U"],
                       files=dict(tools, **{"BRINDEXT.DAT": config}), env=env,
                       settings=dos_run.SERIAL_PORTS, timeout_s=30,
                       runner_files={"KEYS.BIN": struct.pack("<3H", ENTER, SNAP, ENTER)})


def world_shell(build):
    r = shell_run(build, {})
    if r.problem():
        return r.problem(), r
    if r.exit_codes != [0, 0, 0]:
        return "exit codes %r, want [0, 0, 0]" % r.exit_codes, r
    if (r.runner_dir / "SNAP0001.BIN").exists():
        return "BRINDEXT waited for a key after the shell", r
    out = r.folder / "CHILD.OUT"
    tail = out.read_bytes()[:4] if out.exists() else None
    return (None if tail == b"\x02 7\r" else "CHILD.COM's tail %r, want ' 7'" % tail), r


def bare_comspec(build):
    r = shell_run(build, {"COMSPEC": ""})
    if r.problem():
        return r.problem(), r
    # BRINDEXT ends with 0 once the shell ran, with 2 when nothing was started.
    want = [0, 0, 0 if SHELL_RUNS[dos_run.default_world] else 2]
    if r.exit_codes != want:
        return "exit codes %r, want %r" % (r.exit_codes, want), r
    out = r.folder / "CHILD.OUT"
    box = r.runner_dir / "SNAP0001.BIN"
    if not SHELL_RUNS[dos_run.default_world]:
        if out.exists():
            return "the shell ran CHILD.COM", r
        shown = "".join(screen_dump.read(box).text) if box.exists() else ""
        return (None if "File not found" in shown else "no \"File not found\" box"), r
    if box.exists():
        return "BRINDEXT waited for a key after the shell", r
    if not out.exists():
        return "the shell did not run CHILD.COM", r
    tail = out.read_bytes()[:4]
    return (None if tail == b"\x02 7\r" else "CHILD.COM's tail %r, want ' 7'" % tail), r


def main():
    build = dos_run.program_dir(sys.argv, ["BRINDEXT.COM", "KEYFEED.COM", "HOSTSTUB.COM",
                                              "CHILD.COM"])
    world = dos_run.default_world
    return harness.run_cases([(
        "%%$ without COMSPEC (%s): %s" % (
            world, "the shell runs CHILD.COM 7" if SHELL_RUNS[world]
            else "\"File not found\", nothing runs"),
        lambda: bare_comspec(build)),
        ("%%$ with the world's COMSPEC (%s): the shell runs CHILD.COM 7" % world,
         lambda: world_shell(build))])


if __name__ == "__main__":
    sys.exit(main())
