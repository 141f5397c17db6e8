"""Run DOS commands in a headless DOSBox 0.74 or DOSBox-X and read back their
exit codes.

    import dosbox_run
    r = dosbox_run.run(["BRINDEXT.COM /U"], files={"BRINDEXT.COM": path})
    r.exit_codes   # [0]: one DOS exit code per command, None if not read
    r.timed_out    # True if DOSBox was killed after timeout_s
    r.stopped      # True if DOSBox was ended because stop_file appeared
    r.completed    # True if the batch ran to its end
    r.problem()    # None, or why the run did not finish (timeout, crash)
    r.folder       # host folder that was C: (kept for inspection)
    r.workdir      # temp dir of the run: conf, Y:, dosbox.log (and C:
                   # unless folder= was given); r.cleanup() removes it
    r.runner_dir   # host folder that was Y:
    r.changes()    # [(path, "added"|"removed"|"changed")] in C: since start
    r.log          # DOSBox's own console output, for diagnosis
    r.duration_s   # wall-clock time of the DOSBox process

How a run works: run() writes a DOSBox conf and a batch file RUN.BAT that
sets the environment (SET lines), then runs each command on its own line
followed by CALL Y:\\EL.BAT i, a descending IF ERRORLEVEL/GOTO chain that
writes the code to Y:\\EL<i>.TXT (in FreeDOS, ECHO %ERRORLEVEL% in its
place). DOSBox's own exit status is always 0, so this is the only way to
see the code.

FreeDOS (freedos_run.py) boots from its floppy in QEMU with disk images for
C:, the mounts and Y:, made before the run and read back into their
folders after it; B: is a floppy drive, empty unless `floppy` names a
folder for its disk (`floppy_read_only`: write-protected).

DOSBox-X is the `emulators` package's WebAssembly build, run by Node
(tests/dosbox/x/run_x.js): it works on its own copy of the drives' folders,
in memory; C: and Y: are given back to their host folders when the run ends
(other mounts are not). The end of the batch is seen by a marker it echoes
last. A folder= on a small file system is therefore no full disk there.

The runner's files live on Y:, a folder of their own, so C: holds only what
the test put there plus what the program wrote (C: may be a full disk).
Y: and Z: (DOSBox's) are therefore not available as extra mounts.

run() arguments:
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
    settings      {"section": {"key": "value"}} merged over the defaults.
    timeout_s     wall-clock limit; DOSBox's process group is then killed.
    runner_files  {"NAME.EXT": bytes} put on Y: beside the runner's own
                  files, for tools that the commands run (key scripts).
    stop_file     a file name on Y:; once the file exists DOSBox is ended
                  and the run counts as finished (r.stopped): for a program
                  that is left waiting for input once it has done what the
                  test wanted.
    world         "dosbox" (DOSBox 0.74), "dosboxx" (DOSBox-X) or "freedos"
                  (FreeDOS in QEMU, whose PC has a VGA: another machine is
                  a Skip); by default the one program_dir() or use_world()
                  chose.
    floppy        FreeDOS only: a host folder, the disk in B: (None: B: is
                  an empty drive); floppy_read_only write-protects it.

A DOS command that cannot be found leaves ERRORLEVEL as it was, which
would read as the previous command's code. So when a command's program is
named with a .COM/.EXE/.BAT extension, RUN.BAT first checks that it exists
(as given, or in a directory of env PATH) and its exit code is None if not.
"""

import hashlib
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import time
from pathlib import Path

import freedos_run

MACHINES = ("hercules", "cga", "tandy", "pcjr", "ega", "vgaonly", "svga_s3",
            "svga_et3000", "svga_et4000", "svga_paradise", "vesa_nolfb",
            "vesa_oldvbe")

DEFAULT_SETTINGS = {
    "sdl": {"fullscreen": "false", "output": "surface"},
    "dosbox": {"machine": "svga_s3", "memsize": "16"},
    "render": {"frameskip": "0"},
    "cpu": {"core": "auto", "cputype": "auto", "cycles": "max"},
    "mixer": {"nosound": "true"},
    "midi": {"mpu401": "none", "mididevice": "none"},
    "sblaster": {"sbtype": "none"},
    "gus": {"gus": "false"},
    "speaker": {"pcspeaker": "false", "tandy": "off", "disney": "false"},
    "joystick": {"joysticktype": "none"},
    "serial": {"serial1": "disabled", "serial2": "disabled",
               "serial3": "disabled", "serial4": "disabled"},
    "dos": {"xms": "true", "ems": "true", "umb": "true"},
    "ipx": {"ipx": "false"},
}

# For `settings`: both COM ports there, for a stand-in host or a driver.
SERIAL_PORTS = {"serial": {"serial1": "dummy", "serial2": "dummy"}}


def null_modem(tcp_port):
    """A `serial` setting: a line to a TCP server on this machine's
    127.0.0.1, which the world connects to as it starts (DOSBox 0.74's
    nullmodem; QEMU's socket, freedos_run._machine). DOSBox-X in
    WebAssembly has no such line."""
    return "nullmodem server:127.0.0.1 port:%d transparent:1" % tcp_port


def line_port(setting):
    """The TCP port of a null_modem() setting."""
    return int(re.search(r"\bport:(\d+)", setting).group(1))


RUNNER_DRIVE = "Y"
# DOSBox 0.74 (Debian's dosbox) and DOSBox-X (tests/dosbox/x, a Node package).
# FreeDOS in QEMU (freedos_run.py, the boot floppy in tests/freedos/).
WORLDS = ("dosbox", "dosboxx", "freedos")
default_world = "dosbox"
_X_DRIVER = Path(__file__).resolve().parent / "x" / "run_x.js"
_X_MARKER = "BRINDEXT-RUN-ENDED"
_X_KEEP = "BRXKEEP.$$$"
X_RETRIES = 2
# V8's baseline wasm compiler only: a run is too short for its optimising
# compiler to repay the work, which on two cores takes the emulator's own
# time (a scenario script in DOSBox-X runs in about 60% of the time).
_X_NODE_FLAGS = ["--liftoff-only"]
_CH = r"[A-Z0-9_$~!#%&'(){}@^`-]"
_NAME_83 = re.compile(r"^%s{1,8}(\.%s{1,3})?$" % (_CH, _CH), re.IGNORECASE)


def _errorlevel_lines(world, index):
    """The batch lines after command `index` that write its exit code to
    Y:\\EL<index>.TXT."""
    # FreeCOM expands %ERRORLEVEL%. It reads a batch file a line at a time,
    # reopening it, so a line there costs about 10 ms: the code is written
    # in place rather than by a CALL of EL.BAT (60 ms a command less).
    if world == "freedos":
        return ["ECHO %%ERRORLEVEL%%>%s:\\EL%d.TXT" % (RUNNER_DRIVE, index)]
    return ["CALL %s:\\EL.BAT %d" % (RUNNER_DRIVE, index)]


def _errorlevel_batch():
    """EL.BAT for the DOSBox worlds, whose shells do not expand %ERRORLEVEL%."""
    # IF ERRORLEVEL n is true for codes >= n, so test from 255 down and jump
    # to the first match; only that label's ECHO runs, so only one value is
    # ever written (a ">F" on a false IF would still create F). Most
    # commands end with 0, which is told first (in DOSBox-X 15 ms less).
    lines = ["@ECHO OFF", "IF NOT ERRORLEVEL 1 GOTO L0"]
    lines += ["IF ERRORLEVEL %d GOTO L%d" % (n, n) for n in range(255, 0, -1)]
    lines += [":L0", "ECHO 0>%s:\\EL%%1.TXT" % RUNNER_DRIVE, "GOTO END"]
    for n in range(255, 0, -1):
        lines += [":L%d" % n, "ECHO %d>%s:\\EL%%1.TXT" % (n, RUNNER_DRIVE),
                  "GOTO END"]
    lines.append(":END")
    return lines


def _dos_text(lines):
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


def _check_name(name):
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


def _quote(path):
    path = str(Path(path).resolve())
    return '"%s"' % path if " " in path else path


def use_world(name):
    """Makes `name` the world of every later run() that names none."""
    global default_world
    if name not in WORLDS:
        raise ValueError("unknown DOS world %r (one of %s)" % (name, ", ".join(WORLDS)))
    default_world = name


def run(commands, files=None, folder=None, mounts=None, autoexec=None,
        env=None, machine="svga_s3", settings=None, timeout_s=30,
        runner_files=None, stop_file=None, world=None, floppy=None,
        floppy_read_only=False):
    world = world or default_world
    if world not in WORLDS:
        raise ValueError("unknown DOS world %r" % world)
    if world == "freedos" and machine not in freedos_run.MACHINES:
        raise Skip("QEMU's PC has a VGA only, no %s adapter" % machine)
    if world != "freedos" and (floppy is not None or floppy_read_only):
        raise ValueError("a floppy in B: is the FreeDOS world's only")
    files = files or {}
    mounts = {k.upper().rstrip(":"): v for k, v in (mounts or {}).items()}
    env = env or {}
    if machine not in MACHINES:
        raise ValueError("unknown DOSBox machine %r" % machine)
    for letter in mounts:
        if len(letter) != 1 or not letter.isalpha() or letter in ("A", "B", "C", RUNNER_DRIVE, "Z"):
            raise ValueError("cannot mount drive %r" % letter)
    for c in commands:
        if "\n" in c or "\r" in c:
            raise ValueError("one line per command: %r" % c)
    if stop_file is not None:
        _check_name(stop_file)

    targets = {name: _check_name(name) for name in files}

    workdir = Path(tempfile.mkdtemp(prefix="brindext-%s-" % world))
    cdir = workdir / "c" if folder is None else Path(folder)
    cdir.mkdir(parents=True, exist_ok=True)
    ydir = workdir / "y"
    ydir.mkdir()

    for name, content in files.items():
        target = cdir.joinpath(*targets[name])
        target.parent.mkdir(parents=True, exist_ok=True)
        if isinstance(content, (bytes, bytearray)):
            target.write_bytes(bytes(content))
        else:
            shutil.copyfile(content, target)

    bat = ["@ECHO OFF"]
    bat += ["SET %s=%s" % (k, v) for k, v in env.items()]
    for i, c in enumerate(commands):
        bat += _program_checks(c, i, env)
        bat += [c] + _errorlevel_lines(world, i)
    bat.append("ECHO.>%s:\\DONE.TXT" % RUNNER_DRIVE)
    if world == "dosboxx":
        bat.append("ECHO " + _X_MARKER)
    for name, content in (runner_files or {}).items():
        if name.upper() in ("RUN.BAT", "EL.BAT", "DONE.TXT") or "/" in name \
                or "\\" in name:
            raise ValueError("not a runner file name: %r" % name)
        _check_name(name)
        (ydir / name).write_bytes(bytes(content))
    (ydir / "RUN.BAT").write_bytes(_dos_text(bat))
    if world != "freedos":
        (ydir / "EL.BAT").write_bytes(_dos_text(_errorlevel_batch()))

    if world == "freedos":
        return _run_freedos(commands, cdir, workdir, mounts, autoexec, settings, stop_file,
                            timeout_s, floppy, floppy_read_only, machine == "hercules")
    conf = {s: dict(kv) for s, kv in DEFAULT_SETTINGS.items()}
    conf["dosbox"]["machine"] = machine
    for section, kv in (settings or {}).items():
        conf.setdefault(section, {}).update(kv)
    text = []
    for section, kv in conf.items():
        text.append("[%s]" % section)
        text += ["%s=%s" % item for item in kv.items()]
        text.append("")
    drives = dict(mounts, C=cdir, **{RUNNER_DRIVE: ydir})
    text.append("[autoexec]")
    for letter in ["C", RUNNER_DRIVE] + sorted(mounts):
        # DOSBox-X mounts its own copy of the folder, named by the letter.
        where = _quote(drives[letter]) if world == "dosbox" else letter.lower()
        text.append("mount %s %s" % (letter.lower(), where))
    placeholders = []
    if world == "dosboxx":
        # Its copy is made of files: an empty folder gets one until it is mounted.
        for letter, empty in _empty_folders(drives):
            parts = empty.relative_to(drives[letter]).parts + (_X_KEEP,)
            placeholders.append("/".join((letter.lower(),) + parts))
            text.append("del %s:\\%s" % (letter.lower(), "\\".join(parts)))
    text += list(autoexec or [])
    text += ["c:", "call %s:\\run.bat" % RUNNER_DRIVE.lower(), "exit", ""]
    conf_path = workdir / "dosbox.conf"
    conf_path.write_text("\n".join(text))

    before = snapshot(cdir)
    start = time.monotonic()
    if world == "dosbox":
        out, stopped, timed_out = _run_dosbox(conf_path, ydir, stop_file, start + timeout_s)
    else:
        out, stopped, timed_out = _run_dosboxx(conf_path, drives, placeholders, stop_file,
                                               timeout_s)
    duration = time.monotonic() - start
    return _result(commands, cdir, workdir, before, out, stopped, timed_out, duration)


def _run_freedos(commands, cdir, workdir, mounts, autoexec, settings, stop_file, timeout_s,
                 floppy, floppy_read_only, mono):
    ydir = workdir / "y"
    drives = dict(mounts, C=cdir, **{RUNNER_DRIVE: ydir})
    serial = (settings or {}).get("serial", {})
    ports = [n for n in (1, 2) if serial.get("serial%d" % n, "disabled") != "disabled"]
    lines = {n: line_port(serial["serial%d" % n]) for n in ports
             if serial["serial%d" % n].startswith("nullmodem")}
    autoexec_lines = list(autoexec or []) + ["C:", "CALL %s:\\RUN.BAT" % RUNNER_DRIVE]
    before = snapshot(cdir)
    start = time.monotonic()
    out, stopped, timed_out = freedos_run.run(workdir, drives, mounts, autoexec_lines, stop_file,
                                              timeout_s, floppy, floppy_read_only, ports, mono=mono,
                                              lines=lines)
    if stop_file and stopped and not (ydir / stop_file).exists():
        stopped = False
    return _result(commands, cdir, workdir, before, out, stopped, timed_out,
                   time.monotonic() - start)


def _result(commands, cdir, workdir, before, out, stopped, timed_out, duration):
    ydir = Path(workdir) / "y"
    log = out.decode("utf-8", "replace")
    (Path(workdir) / "dosbox.log").write_text(log)
    codes = []
    for i in range(len(commands)):
        code = None
        el = ydir / ("EL%d.TXT" % i)
        if el.exists() and not (ydir / ("NF%d.TXT" % i)).exists():
            try:
                code = int(el.read_bytes().decode("ascii").strip())
            except ValueError:
                pass
        codes.append(code)
    return Result(cdir, workdir, before, codes,
                  (ydir / "DONE.TXT").exists(), timed_out, log, duration,
                  stopped)


def _empty_folders(drives):
    """(letter, host folder) of each empty folder in the drives, the drives
    themselves included."""
    out = []
    for letter, host in sorted(drives.items()):
        for p in [Path(host)] + sorted(Path(host).rglob("*")):
            if p.is_dir() and not any(p.iterdir()):
                out.append((letter, p))
    return out


def _run_dosbox(conf_path, ydir, stop_file, deadline):
    proc_env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    # The build's tests/dosbox/nosplash.cpp, named by CTest: DOSBox's splash
    # screen was 0.6 s of a 0.7 s run.
    preload = os.environ.get("BRINDEXT_DOSBOX_PRELOAD")
    if preload:
        proc_env["LD_PRELOAD"] = " ".join(filter(None, [preload, os.environ.get("LD_PRELOAD")]))
    proc = subprocess.Popen(["dosbox", "-conf", str(conf_path), "-noconsole"],
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, env=proc_env,
                            start_new_session=True)
    stop = (lambda: (ydir / stop_file).exists()) if stop_file else (lambda: False)
    return _wait_or_stop(proc, deadline, stop)


def _run_dosboxx(conf_path, drives, placeholders, stop_file, timeout_s):
    """One DOSBox-X session through tests/dosbox/x/run_x.js; the drives'
    host folders get what DOS left in them. Now and then (a few runs in a
    hundred, under load) the build aborts inside LOADFIX before anything
    else has run, leaving the folders as they were: only that is retried."""
    spec = {"conf": conf_path.read_text(), "timeout_s": timeout_s,
            "folders": {letter.lower(): str(Path(host).resolve())
                        for letter, host in drives.items()},
            "marker": _X_MARKER, "empty_files": placeholders,
            "returned": ["c", RUNNER_DRIVE.lower()],
            "stop_file": RUNNER_DRIVE.lower() + "/" + stop_file if stop_file else None}
    spec_path = conf_path.with_name("run_x.json")
    spec_path.write_text(json.dumps(spec))
    retried = ""
    for attempt in range(1 + X_RETRIES):
        proc = subprocess.Popen(["node"] + _X_NODE_FLAGS + [str(_X_DRIVER), str(spec_path)],
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, start_new_session=True)
        # run_x.js keeps the deadline itself; this one is for a stuck driver.
        out, _, killed = _wait_or_stop(proc, time.monotonic() + timeout_s + 30, lambda: False)
        text = out.decode("utf-8", "replace")
        report = _x_report(text)
        error = report.get("error", "")
        if x_abort_in_loadfix(report) and attempt < X_RETRIES:
            retried += "(retried: the build aborted inside LOADFIX)\n"
            continue
        break
    how = report.get("ended")
    log = retried + report.get("stdout", "") + ("\n" + error if error else "")
    if how is None:
        log = retried + text + ("\n(driver killed)" if killed else "")
    return log.encode("utf-8"), how == "stopped", how == "timeout" or killed


def x_abort_in_loadfix(report):
    """Whether run_x.js's report is the known abort: the WebAssembly build's
    `unreachable` with LOADFIX on its stack (the driver names the frames)."""
    error = report.get("error", "")
    return report.get("ended") == "error" and error.startswith("RuntimeError: unreachable") \
        and "LOADFIX" in error


def _x_report(text):
    for line in reversed(text.strip().splitlines()):
        if line.startswith("{"):
            try:
                return json.loads(line)
            except ValueError:
                break
    return {}


# BLANK.COM: the text screen to blanks in 07h and the cursor to 0,0, as CLS
# does, through the BIOS (DOSBox-X's CLS goes through its ANSI console
# code, which now and then aborts the WebAssembly build):
#     mov ax,0600h / mov bh,07h / xor cx,cx / mov dx,184Fh / int 10h
#     mov ah,02h / xor bh,bh / xor dx,dx / int 10h / mov ax,4C00h / int 21h
BLANK = bytes.fromhex("b80006b70731c9ba4f18cd10b40230ff31d2cd10b8004ccd21")

# ---- Short memory: LOADFIX -N ---------------------------------------------------
#
# Both emulators' LOADFIX -N, given no program, allocates N KiB (at the bottom
# of the free memory, so the next program loads above it) and keeps it until
# LOADFIX -F; in the FreeDOS world TAKEMEM.COM N stays resident in N KiB. What
# the next program gets is less by N KiB and a constant of the world's (the
# allocation's header and what LOADFIX itself leaves, 66 paragraphs in both
# emulators today; TAKEMEM's environment and two headers), so it is measured
# rather than assumed:
#
#     free = dosbox_run.measure_free(["KEYFEED.COM Y:\\KEYS.BIN Y:\\SNAP"], **options)
#     r, block = dosbox_run.run_with_free(free, 32, ["KEYFEED.COM Y:\\KEYS.BIN Y:\\SNAP"],
#                                         "BRINDEXT.COM /U", **options)
#     r.exit_codes[-1]   # BRINDEXT's, when `after` is empty
#     block              # paragraphs DOS gave it: 32 KiB <= block * 16 < 33 KiB
#
# `before` are the commands that run first in both runs (resident programs,
# which take memory of their own); `options` are run()'s, the same for both
# (the world, files, env: the environment's size moves the block too). The
# program must be named with eight letters in a root folder (C:\ or D:\):
# MEMBLOCK.COM, run from Y:\ just before it under the same LOADFIX, records
# the block, and an environment names the program's path, so the same length
# gives the same block. A program that then shrinks to its need leaves the
# rest, less a 16-byte header, free for what it allocates.

# MEMBLOCK.COM: writes its block's size (PSP word 2 less its segment) in
# paragraphs, a little-endian word, to Y:\BLOCK.OUT:
#     mov ax,[2] / mov bx,cs / sub ax,bx / mov [size],ax
#     mov ah,3Ch / xor cx,cx / mov dx,name / int 21h / mov bx,ax
#     mov ah,40h / mov cx,2 / mov dx,size / int 21h / mov ah,3Eh / int 21h
#     mov ax,4C00h / int 21h / name db "Y:\BLOCK.OUT",0 / size dw 0
MEMBLOCK = bytes.fromhex(
    "a102008ccb29d8a33501b43c31c9ba2801cd2189c3b440b90200ba3501cd21b43ecd21"
    "b8004ccd21593a5c424c4f434b2e4f5554000000")
_MEMBLOCK_RUN = "%s:\\MEMBLOCK.COM" % RUNNER_DRIVE


class FreeMemory:
    """What measure_free() found: the block the next program gets after
    `before` (paragraphs), and what LOADFIX -N takes beyond N KiB."""

    def __init__(self, before, block, overhead):
        self.before = list(before)
        self.block = block
        self.overhead = overhead

    def loadfix_kib(self, free_kib):
        """The N of LOADFIX -N that leaves a block of free_kib KiB (and less
        than one KiB more)."""
        kib = (self.block - self.overhead - free_kib * 64) // 64
        if kib < 1:
            raise ValueError("only %d paragraphs free: cannot leave %d KiB"
                             % (self.block, free_kib))
        return kib


def _memblock_options(options):
    options = dict(options)
    options["runner_files"] = dict(options.get("runner_files") or {}, **{"MEMBLOCK.COM": MEMBLOCK,
                                                                           "TAKEMEM.COM": freedos_run.TAKEMEM})
    return options


def _take(kib, options):
    """The command that keeps kib KiB below the next program: the emulators'
    LOADFIX, or in the FreeDOS world (whose floppy has none) TAKEMEM.COM,
    which stays resident in them."""
    if (options.get("world") or default_world) == "freedos":
        return "%s:\\TAKEMEM.COM %d" % (RUNNER_DRIVE, kib)
    return "LOADFIX -%d >NUL" % kib


def _block_of(r, name="BLOCK.OUT"):
    try:
        return struct.unpack("<H", (r.runner_dir / name).read_bytes())[0]
    except (OSError, struct.error):
        return None


def measure_free(before, **options):
    """One run of `before`, then MEMBLOCK.COM alone and under LOADFIX -1."""
    options = _memblock_options(options)
    options.pop("stop_file", None)
    keep = "COPY {0}:\\BLOCK.OUT {0}:\\FREE.OUT >NUL".format(RUNNER_DRIVE)
    r = run(list(before) + [_MEMBLOCK_RUN, keep, _take(1, options), _MEMBLOCK_RUN], **options)
    block, under = _block_of(r, "FREE.OUT"), _block_of(r)
    r.cleanup()
    if r.problem() or block is None or under is None:
        raise RuntimeError("could not measure the free memory (%s)" % (r.problem() or "no record"))
    return FreeMemory(before, block, block - under - 64)


def run_with_free(free, free_kib, program, after=(), **options):
    """Runs free.before, LOADFIX -N, MEMBLOCK.COM, `program` and `after`, so
    that `program` gets a block of free_kib KiB; returns (r, block): run()'s
    result and the block in paragraphs that MEMBLOCK.COM recorded (None if
    it did not)."""
    # LOADFIX says what it took: not on the screen that a test may check.
    commands = free.before + [_take(free.loadfix_kib(free_kib), options), _MEMBLOCK_RUN,
                              program] + list(after)
    r = run(commands, **_memblock_options(options))
    return r, _block_of(r)


def _wait_or_stop(proc, deadline, stop):
    """Waits for DOSBox to exit, ending it once stop() is true or at the
    deadline; returns (output, stopped, timed_out). A thread reads the
    output so that a chatty DOSBox cannot block on a full pipe."""
    import threading
    chunks = []
    reader = threading.Thread(target=lambda: chunks.append(proc.stdout.read()))
    reader.start()
    stopped = timed_out = False
    while proc.poll() is None:
        if stop():
            stopped = True
        elif time.monotonic() > deadline:
            timed_out = True
        else:
            time.sleep(0.02)
            continue
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
        break
    reader.join()
    proc.stdout.close()
    return b"".join(chunks), stopped, timed_out


def program_dir(argv, names):
    """The build folder named on a scenario script's command line
    (BUILD_DIR [--world dosbox|dosboxx], the world then used by every run),
    checked to hold every program in `names`; exits with a usage line
    otherwise."""
    import sys
    args = list(argv[1:])
    if len(args) == 3 and args[1] == "--world" and args[2] in WORLDS:
        use_world(args[2])
        args = args[:1]
    if len(args) != 1:
        print("usage: %s BUILD_DIR [--world %s]" % (Path(argv[0]).name, "|".join(WORLDS)),
              file=sys.stderr)
        sys.exit(2)
    folder = Path(args[0])
    for name in names:
        if not (folder / name).is_file():
            print("FAIL: no %s in %s" % (name, folder))
            sys.exit(1)
    return folder


def linked_symbols(build):
    """{name: value} of BRINDEXT.COM's link (BRINDEXT.COM.elf): addresses, and
    counts such as __resident_paragraphs (the whole program) and
    __core_paragraphs (what stays while a child runs)."""
    out = subprocess.run(["nm", str(Path(build) / "BRINDEXT.COM.elf")], capture_output=True,
                         text=True, check=True).stdout
    return {w[2]: int(w[0], 16) for w in (line.split() for line in out.splitlines()) if len(w) == 3}


class Skip(Exception):
    """Raised by a case that cannot run on this machine; reported, not failed."""


def run_cases(cases):
    """Runs (name, check) pairs in parallel threads. A check returns None on
    success, or a reason; it may return (reason, result) to have the run's
    folder kept and named. Prints one line per case and the closing count;
    returns the process exit code."""
    import concurrent.futures
    # The cores this process may use (taskset), not the machine's: more
    # emulators than cores only make each one late.
    workers = max(1, min(len(cases), len(os.sched_getaffinity(0))))
    failed = skipped = 0
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        futures = [(name, pool.submit(check)) for name, check in cases]
        for name, future in futures:
            try:
                outcome = future.result()
            except Skip as why:
                skipped += 1
                print("skipped: %s: %s" % (name, why))
                continue
            result = None
            if isinstance(outcome, tuple):
                outcome, result = outcome
            if outcome:
                failed += 1
                kept = " (kept %s)" % result.workdir if result else ""
                print("FAIL: %s: %s%s" % (name, outcome, kept))
            else:
                print("ok: %s" % name)
                if result:
                    result.cleanup()
    passed = len(cases) - failed - skipped
    print("%d passed, %d failed, %d skipped" % (passed, failed, skipped))
    return 1 if failed else 0
