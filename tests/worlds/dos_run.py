"""Run DOS commands in one of the DOS worlds and read back their exit codes.

    import dos_run
    r = dos_run.run(["BRINDEXT.COM /U"], files={"BRINDEXT.COM": path})
    r.exit_codes   # [0]: one DOS exit code per command, None if not read
    r.timed_out    # True if the emulator was killed after timeout_s
    r.stopped      # True if the emulator was ended because stop_file appeared
    r.completed    # True if the batch ran to its end
    r.problem()    # None, or why the run did not finish (timeout, crash)
    r.folder       # host folder that was C: (kept for inspection)
    r.workdir      # temp dir of the run: conf, Y:, dosbox.log (and C:
                   # unless folder= was given); r.cleanup() removes it
    r.runner_dir   # host folder that was Y:
    r.changes()    # [(path, "added"|"removed"|"changed")] in C: since start
    r.log          # the emulator's own console output, for diagnosis
    r.duration_s   # wall-clock time of the emulator's process

The worlds, a module each: DOSBox 0.74 (dosbox.py), DOSBox-X
(dosboxx.py: the `emulators` package's WebAssembly build in Node) and
FreeDOS in QEMU (freedos.py). run()'s keywords are the fields of Run, the
one description of a run that every world takes; run() checks it, writes
the batch file RUN.BAT on Y: and gives it to the world.

RUN.BAT sets the environment (SET lines), then runs each command on its
own line followed by the world's lines that write its exit code to
Y:\\EL<i>.TXT (the emulators' own exit status says nothing of DOS's).

The runner's files live on Y:, a folder of their own, so C: holds only what
the test put there plus what the program wrote (C: may be a full disk).
Y: and Z: (DOSBox's) are therefore not available as extra mounts.

A DOS command that cannot be found leaves ERRORLEVEL as it was, which
would read as the previous command's code. So when a command's program is
named with a .COM/.EXE/.BAT extension, RUN.BAT first checks that it exists
(as given, or in a directory of env PATH) and its exit code is None if not.
"""

import dataclasses
import hashlib
import re
import shutil
import sys
import tempfile
from pathlib import Path
from typing import Optional

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "lib"))
import built  # noqa: E402
import dosbox  # noqa: E402
import dosboxx  # noqa: E402
import freedos  # noqa: E402

RUNNER_DRIVE = "Y"
# DOSBox 0.74 (Debian's dosbox), DOSBox-X (tests/worlds/x, a Node package),
# FreeDOS in QEMU (the boot floppy in tests/freedos/).
WORLDS = {"dosbox": dosbox, "dosboxx": dosboxx, "freedos": freedos}
default_world = "dosbox"
# For `settings`: both COM ports there, for a stand-in host or a driver.
SERIAL_PORTS = {"serial": {"serial1": "dummy", "serial2": "dummy"}}
# The environment's paragraphs at most that a program gets here: a few
# hundred bytes of strings (PATH, COMSPEC, PROMPT and the program's name),
# and DOSBox-X gives every program's copy 1 KiB of room beyond them.
ENVIRONMENT_MOST = {"dosbox": 32, "dosboxx": 32 + 64, "freedos": 32}
_CH = r"[A-Z0-9_$~!#%&'(){}@^`-]"
_NAME_83 = re.compile(r"^%s{1,8}(\.%s{1,3})?$" % (_CH, _CH), re.IGNORECASE)


@dataclasses.dataclass
class Run:
    """One run: what DOS is given and what the emulator is.

    commands      DOS command lines, run from C:\\ in order. A batch file
                  must be started with CALL or the rest of RUN.BAT is lost.
    files         {"NAME.EXT" or "DIR/NAME.EXT": host path or bytes} copied
                  into C: before the run. Names must be 8.3; DOS sees them
                  in upper case whatever their case on the host.
    folder        host folder to mount as C: (default: a fresh temp dir).
    mounts        {"D": host folder} extra drives.
    autoexec      raw autoexec lines, run after the mounts, before RUN.BAT.
    env           {"NAME": "value"} set with SET before the commands;
                  PATH replaces DOSBox's Z:\\. Values are not escaped.
    machine       DOSBox machine type, e.g. "svga_s3", "hercules".
    settings      {"section": {"key": "value"}} merged over the DOSBox
                  defaults; in FreeDOS only the serial ports' count.
    timeout_s     time limit; the emulator's process group is then killed.
    runner_files  {"NAME.EXT": bytes or host path} put on Y: beside the
                  runner's own files, for tools that the commands run.
    stop_file     a file name on Y:; once the file exists the emulator is
                  ended and the run counts as finished (r.stopped): for a
                  program that is left waiting for input once it has done
                  what the test wanted.
    world         "dosbox", "dosboxx" or "freedos" (whose PC has a VGA:
                  another machine is a Skip); by default the one
                  program_dir() or use_world() chose.
    floppy        FreeDOS only: a host folder, the disk in B: (None: B: is
                  an empty drive); floppy_read_only write-protects it.
    """
    commands: list
    files: dict = dataclasses.field(default_factory=dict)
    folder: Optional[Path] = None
    mounts: dict = dataclasses.field(default_factory=dict)
    autoexec: list = dataclasses.field(default_factory=list)
    env: dict = dataclasses.field(default_factory=dict)
    machine: str = "svga_s3"
    settings: dict = dataclasses.field(default_factory=dict)
    timeout_s: float = 30
    runner_files: dict = dataclasses.field(default_factory=dict)
    stop_file: Optional[str] = None
    world: Optional[str] = None
    floppy: Optional[Path] = None
    floppy_read_only: bool = False

    def __post_init__(self):
        self.world = self.world or default_world
        if self.world not in WORLDS:
            raise ValueError("unknown DOS world %r (one of %s)" % (self.world, ", ".join(WORLDS)))
        for name in ("files", "mounts", "env", "settings", "runner_files"):
            setattr(self, name, dict(getattr(self, name) or {}))
        self.autoexec = list(self.autoexec or [])
        self.mounts = {k.upper().rstrip(":"): v for k, v in self.mounts.items()}
        if self.machine not in dosbox.MACHINES:
            raise ValueError("unknown DOSBox machine %r" % self.machine)
        for letter in self.mounts:
            if len(letter) != 1 or not letter.isalpha() or letter in ("A", "B", "C", RUNNER_DRIVE, "Z"):
                raise ValueError("cannot mount drive %r" % letter)
        for c in self.commands:
            if "\n" in c or "\r" in c:
                raise ValueError("one line per command: %r" % c)
        if self.stop_file is not None:
            check_name(self.stop_file)
        for name in self.files:
            check_name(name)
        for name in self.runner_files:
            if name.upper() in ("RUN.BAT", "EL.BAT", "DONE.TXT") or "/" in name or "\\" in name:
                raise ValueError("not a runner file name: %r" % name)
            check_name(name)
        WORLDS[self.world].check(self)


def dos_text(lines):
    return ("\r\n".join(lines) + "\r\n").encode("cp437")


def snapshot(folder):
    """{relative path: sha256 hex, or "<dir>"} of everything under folder."""
    folder = Path(folder)
    snap = {}
    for p in sorted(folder.rglob("*")):
        rel = p.relative_to(folder).as_posix()
        if p.is_dir():
            snap[rel] = "<dir>"
        else:
            snap[rel] = hashlib.sha256(p.read_bytes()).hexdigest()
    return snap


class Result:
    def __init__(self, folder, workdir, before, exit_codes, completed,
                 timed_out, log, duration_s, stopped=False):
        self.folder = folder
        self.workdir = workdir
        self.runner_dir = Path(workdir) / "y"
        self.stopped = stopped
        self.before = before
        self.exit_codes = exit_codes
        self.completed = completed
        self.timed_out = timed_out
        self.log = log
        self.duration_s = duration_s

    def changes(self):
        """Files and directories in C: added, removed or changed by the run."""
        after = snapshot(self.folder)
        out = []
        for path in sorted(set(self.before) | set(after)):
            if path not in after:
                out.append((path, "removed"))
            elif path not in self.before:
                out.append((path, "added"))
            elif after[path] != self.before[path]:
                out.append((path, "changed"))
        return out

    def problem(self):
        """None if the run finished normally, else a one-line reason."""
        if self.timed_out:
            return "timed out after %.1f s" % self.duration_s
        if not self.completed and not self.stopped:
            last = self.log.strip().splitlines()[-1:] or ["(no output)"]
            return "the emulator ended before the batch did; last log line: %s" % last[0]
        return None

    def cleanup(self):
        """Remove the temp dir this run made (never a caller's folder)."""
        shutil.rmtree(self.workdir, ignore_errors=True)


def check_name(name):
    parts = re.split(r"[\\/]", name)
    for part in parts:
        if not _NAME_83.match(part):
            raise ValueError("not an 8.3 DOS name: %r in %r" % (part, name))
    return parts


def _program_checks(command, index, env):
    """Batch lines that flag command `index` as not found, or []."""
    words = command.split()
    if not words:
        return []
    prog = words[0]
    if not re.search(r"\.(COM|EXE|BAT)$", prog, re.IGNORECASE):
        return []
    candidates = [prog]
    if "\\" not in prog and ":" not in prog:
        for d in env.get("PATH", env.get("path", "")).split(";"):
            if d:
                candidates.append(d.rstrip("\\") + "\\" + prog)
    label = "F%d" % index
    lines = ["IF EXIST %s GOTO %s" % (c, label) for c in candidates]
    lines += ["ECHO.>%s:\\NF%d.TXT" % (RUNNER_DRIVE, index), ":" + label]
    return lines


def _write(target, content):
    target.parent.mkdir(parents=True, exist_ok=True)
    if isinstance(content, (bytes, bytearray)):
        target.write_bytes(bytes(content))
    else:
        shutil.copyfile(content, target)


def null_modem(tcp_port):
    """A port's `settings` value: a line to a TCP server on this machine's
    127.0.0.1, which the world connects to as it starts (DOSBox 0.74's
    nullmodem, QEMU's socket in freedos.py). DOSBox-X in WebAssembly has no
    such line. DOSBox drops a byte that DOS leaves in the UART for longer
    than rxdelay (100 ms by default, of the host's time): a loaded machine
    stretches a polling driver's wait past that, so it holds one 2 s."""
    return "nullmodem server:127.0.0.1 port:%d transparent:1 rxdelay:2000" % tcp_port


def pic_mask(mask):
    """A value of the interrupt controller's mask in this world: QEMU's BIOS
    unmasks IRQ 6 for its floppy drives, which the FreeDOS world boots from
    (masked, its next floppy read would never end); DOSBox masks it."""
    return mask & ~0x40 if default_world == "freedos" else mask


def use_world(name):
    """Makes `name` the world of every later run that names none."""
    global default_world
    if name not in WORLDS:
        raise ValueError("unknown DOS world %r (one of %s)" % (name, ", ".join(WORLDS)))
    default_world = name


def run(commands, **fields):
    """One run of Run(commands, **fields); returns its Result."""
    return run_description(Run(commands, **fields))


def run_description(description):
    d = description
    world = WORLDS[d.world]
    workdir = Path(tempfile.mkdtemp(prefix="brindext-%s-" % d.world))
    cdir = workdir / "c" if d.folder is None else Path(d.folder)
    cdir.mkdir(parents=True, exist_ok=True)
    ydir = workdir / "y"
    ydir.mkdir()
    for name, content in d.files.items():
        _write(cdir.joinpath(*check_name(name)), content)
    for name, content in d.runner_files.items():
        _write(ydir / name, content)

    bat = ["@ECHO OFF"] + ["SET %s=%s" % (k, v) for k, v in d.env.items()]
    for i, c in enumerate(d.commands):
        bat += _program_checks(c, i, d.env)
        bat += [c] + world.errorlevel_lines(RUNNER_DRIVE, i)
    bat.append("ECHO.>%s:\\DONE.TXT" % RUNNER_DRIVE)
    bat += world.batch_end()
    (ydir / "RUN.BAT").write_bytes(dos_text(bat))
    for name, lines in world.runner_batches(RUNNER_DRIVE).items():
        (ydir / name).write_bytes(dos_text(lines))

    drives = dict(d.mounts, C=cdir, **{RUNNER_DRIVE: ydir})
    before = snapshot(cdir)
    out, stopped, timed_out, duration = world.execute(d, workdir, drives, RUNNER_DRIVE)
    log = out.decode("utf-8", "replace")
    (workdir / "dosbox.log").write_text(log)
    codes = []
    for i in range(len(d.commands)):
        code = None
        el = ydir / ("EL%d.TXT" % i)
        if el.exists() and not (ydir / ("NF%d.TXT" % i)).exists():
            try:
                code = int(el.read_bytes().decode("ascii").strip())
            except ValueError:
                pass
        codes.append(code)
    return Result(cdir, workdir, before, codes, (ydir / "DONE.TXT").exists(), timed_out, log,
                  duration, stopped)


def program_dir(argv, names):
    """The build folder named on a scenario script's command line
    (BUILD_DIR [--world dosbox|dosboxx|freedos], the world then used by
    every run), checked to hold every program in `names`; exits with a
    usage line otherwise."""
    args = list(argv[1:])
    if len(args) == 3 and args[1] == "--world" and args[2] in WORLDS:
        use_world(args[2])
        args = args[:1]
    if len(args) != 1:
        print("usage: %s BUILD_DIR [--world %s]" % (Path(argv[0]).name, "|".join(WORLDS)),
              file=sys.stderr)
        sys.exit(2)
    folder = Path(args[0])
    built.use(folder)
    for name in names:
        if not (folder / name).is_file():
            print("FAIL: no %s in %s" % (name, folder))
            sys.exit(1)
    return folder
