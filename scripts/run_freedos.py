"""The real BRINDEXT.COM on FreeDOS in QEMU, drawn in this terminal (QEMU's
curses display), for ./run.sh --freedos.

    python3 scripts/run_freedos.py BUILD FOLDER [--demo LINUX] [OPTIONS...]

FOLDER is copied to C: (what DOS can name: 8.3 names, 32 MB at most; a
read-only file is read-only there and never copied back) and BRINDEXT.COM
to D:; when the run ends, the files it changed, made or removed in C: are
put back into FOLDER. Without --demo BRINDEXT runs with OPTIONS (run.sh
has checked that a DOS command line takes them as they are) and QEMU
ends with it: what it wrote to standard output is printed here afterwards,
and its exit code is this script's. With --demo, C:\\DEMO.BAT loads the
stand-in host and a shell waits for BRINDEXT /U or /D until EXIT; COM2 is a
line to demo/linux_end.py, which works in the folder LINUX.
"""

import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import textwrap
import threading
import tty
from pathlib import Path

sys.path[:0] = [str(Path(__file__).resolve().parent.parent / "tests" / d) for d in ("worlds", "lib")]
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "demo"))
import built  # noqa: E402
import freedos  # noqa: E402
import linux_end  # noqa: E402

COLUMNS, ROWS = 80, 25
# On the runner's disk: BRINDEXT's standard output and its exit code.
OUTPUT, STATUS = "OUT.TXT", "RC.TXT"
# Ended by Ctrl-C, as brindext is.
INTERRUPTED = 128 + signal.SIGINT


def wait_for_room():
    """A terminal smaller than 80x25 gets brindext's notice until it is
    enlarged; False if Ctrl-C ended the wait."""
    size = os.get_terminal_size(sys.stdout.fileno())
    if size.columns >= COLUMNS and size.lines >= ROWS:
        return True
    resized = []
    previous = signal.signal(signal.SIGWINCH, lambda *_: resized.append(1))
    keys = sys.stdin.fileno() if sys.stdin.isatty() else None
    modes = termios.tcgetattr(keys) if keys is not None else None
    if keys is not None:
        tty.setcbreak(keys)  # keys typed meanwhile are not echoed; Ctrl-C still ends
    out = sys.stdout
    out.write("\x1b[?1049h\x1b[?25l")
    try:
        while size.columns < COLUMNS or size.lines < ROWS:
            lines = []
            for text in ("BRINDEXT needs an 80x25 terminal; this one is %dx%d." % (size.columns, size.lines),
                         "Enlarge the window, or press Ctrl-C to end."):
                lines += textwrap.wrap(text, max(size.columns, 1))
            out.write("\x1b[0m\x1b[2J" + "".join("\x1b[%d;1H%s" % (n + 1, line)
                                                  for n, line in enumerate(lines[:size.lines])))
            out.flush()
            while not resized:
                ready = select.select([keys] if keys is not None else [], [], [], 0.2)[0]
                if ready:
                    os.read(keys, 1024)
            resized.clear()
            size = os.get_terminal_size(sys.stdout.fileno())
        return True
    except KeyboardInterrupt:
        return False
    finally:
        out.write("\x1b[0m\x1b[2J\x1b[?25h\x1b[?1049l")
        out.flush()
        if keys is not None:
            termios.tcsetattr(keys, termios.TCSAFLUSH, modes)
        signal.signal(signal.SIGWINCH, previous)


def dos_text(data):
    """A DOS text file as this terminal's text."""
    return data.split(b"\x1a", 1)[0].decode("cp437").replace("\r\n", "\n")


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    build, folder = Path(argv[1]), Path(argv[2])
    rest = argv[3:]
    linux = None
    if rest[:1] == ["--demo"] and len(rest) > 1:
        linux, rest = Path(rest[1]), rest[2:]
    demo = linux is not None
    options = " ".join(rest)
    missing = freedos.available()
    if missing:
        print("run.sh: --freedos needs qemu-system-i386 and mtools (%s)" % missing, file=sys.stderr)
        return 1
    built.use(build)
    if not sys.stdout.isatty():
        # QEMU draws DOS's screen on standard output.
        print("run.sh: standard output is not a terminal; --freedos draws DOS's screen there",
              file=sys.stderr)
        return 1
    skipped = sorted(p.relative_to(folder).as_posix() for p in folder.rglob("*")
                     if p.relative_to(folder).as_posix().upper() not in freedos.dos_names(folder))
    if skipped:
        print("not on C: (no DOS name): %s" % ", ".join(skipped[:8])
              + (" ..." if len(skipped) > 8 else ""), file=sys.stderr)
    if not wait_for_room():
        return INTERRUPTED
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
            # FreeCOM redirects standard output only; BRINDEXT writes nothing else.
            lines = ["C:", "D:\\BRINDEXT.COM%s >Y:\\%s" % (" " + options if options else "", OUTPUT),
                     "ECHO %%ERRORLEVEL%%>Y:\\%s" % STATUS]
        told, lines_to = [], {}
        if demo:
            end = linux_end.End(linux, told.append)
            threading.Thread(target=end.serve, daemon=True).start()
            lines_to = {2: end.port}
        try:
            out = freedos.run(workdir, {"C": folder, "D": tools, "Y": runner}, {"D": tools}, lines,
                              None, None, display="curses", lines=lines_to)[0]
        except subprocess.CalledProcessError as failed:
            # mtools: most likely a folder that does not fit on C:. The disk
            # images stay, so that nothing the run wrote is lost.
            print("run.sh: could not copy the folder to C: or back (%s: %s); the disks are in %s" % (
                Path(failed.cmd[0]).name, failed.stderr.decode(errors="replace").strip()[:200],
                workdir / "images"), file=sys.stderr)
            return 1
        if out:
            # QEMU's own end, not the program's.
            print("run.sh: %s" % out.decode(errors="replace").strip(), file=sys.stderr)
            status = 1
        elif demo:
            # The screen was QEMU's until now.
            for line in told:
                print(line, file=sys.stderr)
            status = 0
        else:
            said = runner / OUTPUT
            if said.is_file():
                sys.stdout.write(dos_text(said.read_bytes()))
                sys.stdout.flush()
            try:
                status = int((runner / STATUS).read_text().strip())
            except (OSError, ValueError):
                print("run.sh: FreeDOS ended before BRINDEXT did", file=sys.stderr)
                status = 1
        shutil.rmtree(workdir, ignore_errors=True)
    except BaseException:
        shutil.rmtree(workdir, ignore_errors=True)
        raise
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
