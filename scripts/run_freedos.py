"""The real BRINDEXT.COM on FreeDOS in QEMU, drawn in this terminal (QEMU's
curses display), for ./run.sh --freedos.

    python3 scripts/run_freedos.py BUILD FOLDER [--demo] [OPTIONS...]

FOLDER is copied to C: (what DOS can name: 8.3 names, 32 MB at most) and
BRINDEXT.COM to D:; when the run ends, the files it changed, made or
removed in C: are put back into FOLDER. Without --demo BRINDEXT runs with
OPTIONS and QEMU ends with it; with --demo, C:\\DEMO.BAT loads the stand-in
host and a shell waits for BRINDEXT /U or /D until EXIT.
"""

import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path[:0] = [str(Path(__file__).resolve().parent.parent / "tests" / d) for d in ("worlds", "lib")]
import built  # noqa: E402
import freedos  # noqa: E402


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    build, folder = Path(argv[1]), Path(argv[2])
    demo = "--demo" in argv[3:]
    options = " ".join(a for a in argv[3:] if a != "--demo")
    missing = freedos.available()
    if missing:
        print("run.sh: --freedos needs qemu-system-i386 and mtools (%s)" % missing, file=sys.stderr)
        return 1
    built.use(build)
    skipped = sorted(p.relative_to(folder).as_posix() for p in folder.rglob("*")
                     if p.relative_to(folder).as_posix().upper() not in freedos.dos_names(folder))
    if skipped:
        print("not on C: (no DOS name): %s" % ", ".join(skipped[:8])
              + (" ..." if len(skipped) > 8 else ""))
    workdir = Path(tempfile.mkdtemp(prefix="brindext-freedos-"))
    try:
        tools, runner = workdir / "d", workdir / "y"
        tools.mkdir()
        runner.mkdir()
        shutil.copyfile(build / "BRINDEXT.COM", tools / "BRINDEXT.COM")
        if demo:
            # A shell of its own, so that EXIT ends it and the run.
            lines = ["C:", "A:\\COMMAND.COM A:\\ /E:1024 /K DEMO.BAT"]
        else:
            lines = ["C:", ("D:\\BRINDEXT.COM " + options).rstrip()]
        try:
            freedos.run(workdir, {"C": folder, "D": tools, "Y": runner}, {"D": tools}, lines,
                            None, None, display="curses")
        except subprocess.CalledProcessError as failed:
            # mtools: most likely a folder that does not fit on C:. The disk
            # images stay, so that nothing the run wrote is lost.
            print("run.sh: could not copy the folder to C: or back (%s: %s); the disks are in %s" % (
                Path(failed.cmd[0]).name, failed.stderr.decode(errors="replace").strip()[:200],
                workdir / "images"), file=sys.stderr)
            return 1
        shutil.rmtree(workdir, ignore_errors=True)
    except BaseException:
        shutil.rmtree(workdir, ignore_errors=True)
        raise
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
