"""The FreeDOS world of dos_run: the FreeDOS kernel and FreeCOM from the
boot floppy in tests/freedos/, booted in QEMU (TCG, no display, no network).
./run.sh --freedos (scripts/run_freedos.py) runs it with a display.

Every drive is an image made for the run, never QEMU's folder drive (it
loses overwritten files): A: the floppy with the runner's CONFIG.SYS,
AUTOEXEC.BAT and tools (read-only), B: a floppy drive (empty, or an image
of a folder, possibly write-protected), C: and each extra mount a
partitioned FAT16 disk filled with mtools, and last the runner's disk,
which ALIAS.COM also makes drive Y: (DOS gives hard disks the letters from
C: on, in order) and which holds BOOT.BAT, the run's own lines. When the
run ends, C: and Y: are read back into their folders; a read-only host
file is read-only on the disk and is never written back. FreeCOM
expands %ERRORLEVEL%, so RUN.BAT echoes each command's code itself.

A run does not boot: each process boots a PC of each kind it needs (disks,
B:, ports) once, on empty disks, up to WAITKEY.COM in AUTOEXEC.BAT, and
saves it (QEMU's migration to a file). A run loads that machine with its
own disks behind it and presses a key; WAITKEY.COM then drops DOS's
buffers and AUTOEXEC.BAT goes on. The kernel and shell keep nothing else
of a disk but its layout, which every disk shares.

The run ends when POWEROFF.COM, after the batch, flushes DOS's buffers and
writes to QEMU's exit port (status 1). A run with a stop file is also
ended once KEYFEED.COM, its script used up, has written its END file,
flushed DOS's buffers and said so on QEMU's debug console (port E9h): the
program is then left waiting for a key, the "stop" of the other worlds.
"""

import atexit
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "lib"))
import built  # noqa: E402
from harness import Skip  # noqa: E402

HERE = Path(__file__).resolve().parent
FLOPPY = HERE.parent / "freedos" / "freedos-boot-1440k.img"
QEMU = "qemu-system-i386"
# QEMU's exit status for the value 0 written to port F4h (value * 2 + 1).
ENDED = 1
# The letters DOS gives the hard disks: four IDE devices, the runner's last.
MOST_DISKS = 4
HEADS, SECTORS = 16, 63          # the disks' geometry; a cylinder is 1008 sectors
DISK_CYLINDERS = 65              # 32 MiB less a little: FAT16 with 512-byte clusters
# The clock of every run, so that the files DOS writes have the same dates.
CLOCK = "2024-06-01T12:00:00"

# The DOSBox machines whose adapter QEMU's standard VGA is, and the one it
# stands in for in its monochrome mode (tests/dos/mode7.asm).
MACHINES = ("vgaonly", "svga_s3", "svga_et3000", "svga_et4000", "svga_paradise", "vesa_nolfb",
            "vesa_oldvbe", "hercules")

CONFIG_SYS = [
    # /N: no F5/F8 prompt; /F: no two-second wait for it.
    "SWITCHES=/N /F",
    "FILES=20",
    "BUFFERS=20",
    # With stacks the kernel keeps vectors 0Bh/0Ch (the COM ports') pointing
    # into itself; the programs under test set and compare them.
    "STACKS=0,0",
    "LASTDRIVE=Z",
    "SHELL=A:\\COMMAND.COM A:\\ /E:1024 /P",
]



# The run's own lines, on the runner's disk, called by AUTOEXEC.BAT.
BOOT_BAT = "BOOT.BAT"
# The boot floppy's tools, from tests/dos (their sources say what each does).
FLOPPY_TOOLS = ("ALIAS.COM", "POWEROFF.COM", "PORTS.COM", "MODE7.COM", "WAITKEY.COM")

# Now and then (a boot in about sixty, with three hard disks) the kernel
# hangs in its disk set-up: a boot of a machine to be saved that has not
# reached WAITKEY.COM after this much of QEMU's time is begun again, twice
# at most.
BOOT_LIMIT_S = 5
BOOT_RETRIES = 2







def available():
    """None, or why this world cannot run here (QEMU and mtools)."""
    missing = [p for p in (QEMU, "mcopy", "mmd", "mkfs.fat") if not shutil.which(p)]
    if missing:
        return "no %s on PATH" % ", ".join(missing)
    return None if FLOPPY.is_file() else "no %s" % FLOPPY


def check(description):
    if description.machine not in MACHINES:
        raise Skip("QEMU's PC has a VGA only, no %s adapter" % description.machine)


def errorlevel_lines(runner, index):
    """The batch line after command `index` that writes its exit code."""
    # FreeCOM reads a batch file a line at a time, reopening it, so a line
    # there costs about 10 ms: the code is written in place rather than by
    # a CALL of a batch file (60 ms a command less).
    return ["ECHO %%ERRORLEVEL%%>%s:\\EL%d.TXT" % (runner, index)]


def batch_end():
    return []


def runner_batches(runner):
    return {}


def execute(description, workdir, drives, runner):
    """One run of a saved machine, the runner's disk as `runner` (Y:, made
    so by ALIAS.COM); returns (output, stopped, timed_out, seconds QEMU ran)."""
    d = description
    serial = d.settings.get("serial", {})
    ports = [n for n in (1, 2) if serial.get("serial%d" % n, "disabled") != "disabled"]
    # dos_run.null_modem's setting: the TCP port of the server on the line.
    lines = {n: int(re.search(r"\bport:(\d+)", serial["serial%d" % n]).group(1)) for n in ports
             if serial["serial%d" % n].startswith("nullmodem")}
    autoexec = list(d.autoexec) + ["C:", "CALL %s:\\RUN.BAT" % runner]
    out, stopped, timed_out, seconds = run(workdir, drives, d.mounts, autoexec, d.stop_file,
                                           d.timeout_s, d.floppy, d.floppy_read_only, ports,
                                           mono=d.machine == "hercules", lines=lines)
    if d.stop_file and stopped and not (Path(drives[runner]) / d.stop_file).exists():
        stopped = False
    return out, stopped, timed_out, seconds


def _dos_text(lines):
    return ("\r\n".join(lines) + "\r\n").encode("cp437")


def _mtools(*args):
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLS_NO_VFAT="1")
    subprocess.run(list(args), check=True, capture_output=True, env=env)


def _chs(lba):
    cylinder, head, sector = lba // (HEADS * SECTORS), lba // SECTORS % HEADS, lba % SECTORS + 1
    return bytes([head, (cylinder >> 2 & 0xC0) | sector, cylinder & 0xFF])


class Disk:
    """A hard disk image: a master boot record and one FAT16 partition from
    the second track to the end of the last cylinder (FreeDOS calls one that
    ends elsewhere suspect)."""

    def __init__(self, path, cylinders=DISK_CYLINDERS):
        self.path = Path(path)
        total = cylinders * HEADS * SECTORS
        self.start, count = SECTORS, total - SECTORS
        with open(self.path, "wb") as f:
            f.truncate(total * 512)
        kind = 0x06 if count * 512 >= 32 << 20 else 0x04
        entry = b"\0" + _chs(self.start) + bytes([kind]) + _chs(total - 1) + \
            struct.pack("<II", self.start, count)
        mbr = bytearray(512)
        mbr[446:462] = entry
        mbr[510:512] = b"\x55\xaa"
        with open(self.path, "r+b") as f:
            f.write(mbr)
        subprocess.run(["mkfs.fat", "-F", "16", "-s", "1", "--offset", str(self.start),
                        "-h", str(self.start), "-g", "%d/%d" % (HEADS, SECTORS),
                        "-n", "BRINDEXT", str(self.path), str(count // 2)],
                       check=True, capture_output=True)
        self.cylinders = cylinders

    def where(self):
        return "%s@@%d" % (self.path, self.start * 512)

    def qemu_args(self, index):
        return ["-drive", "file=%s,if=none,id=hd%d,format=raw" % (self.path, index),
                "-device", "ide-hd,drive=hd%d,bus=ide.%d,unit=%d,cyls=%d,heads=%d,secs=%d"
                % (index, index // 2, index % 2, self.cylinders, HEADS, SECTORS)]


_NAME_83 = re.compile(r"^[A-Z0-9_$~!#%&'(){}@^`-]{1,8}(\.[A-Z0-9_$~!#%&'(){}@^`-]{1,3})?$")


def dos_names(folder):
    """{DOS path in upper case: host path} of the files and folders under
    a host folder that DOS can name (8.3 at every level)."""
    folder = Path(folder)
    out = {}
    for p in sorted(folder.rglob("*")):
        name = p.relative_to(folder).as_posix().upper()
        if all(_NAME_83.match(part) for part in name.split("/")) and (p.is_dir() or p.is_file()):
            out[name] = p
    return out


def _fill(where, folder):
    """Copies a host folder into an image, every name in upper case (as
    DOS sees it) so that mtools writes no long names; names DOS cannot
    have are left out. Returns the DOS names copied."""
    names = dos_names(folder)
    for name, p in names.items():
        if p.is_dir():
            _mtools("mmd", "-i", where, "::/" + name)
        else:
            _mtools("mcopy", "-m", "-i", where, str(p), "::/" + name)
            if read_only(p):
                _mtools("mattrib", "-i", where, "+r", "::/" + name)
    return set(names)


def read_only(path):
    """Whether a host file is one that DOS must see read-only and that a run
    never writes back: one this process may not write, or one with no write
    bit at all (root may write anything)."""
    return path.is_file() and (not os.access(path, os.W_OK) or not path.stat().st_mode & 0o222)


def _read_back(where, folder, scratch, copied, own=()):
    """Makes a host folder hold what the image holds: changed and new files
    written, the files and folders that were copied in (`copied`, their DOS
    names) and that DOS removed removed. A host name keeps its case where
    DOS's differs only in case. The runner's `own` files in the root stay
    out of the folder, and read-only host files stay as they are."""
    folder, scratch = Path(folder), Path(scratch)
    shutil.rmtree(scratch, ignore_errors=True)
    scratch.mkdir()
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    listed = subprocess.run(["mdir", "-/", "-b", "-a", "-i", where, "::/"], capture_output=True,
                            env=env, text=True, errors="replace").stdout
    if listed.strip():
        _mtools("mcopy", "-s", "-n", "-m", "-i", where, "::/*", str(scratch) + "/")
    host = {p.relative_to(folder).as_posix().upper(): p for p in folder.rglob("*")}
    dos = {p.relative_to(scratch).as_posix().upper(): p for p in scratch.rglob("*")}
    for name in own:
        dos.pop(name, None)
    for name in sorted((set(host) & copied) - set(dos), reverse=True):
        p = host[name]
        if read_only(p):
            continue
        if p.is_dir():
            shutil.rmtree(p, ignore_errors=True)
        elif p.exists() or p.is_symlink():
            p.unlink()
    for name in sorted(dos):
        src = dos[name]
        target = host.get(name)
        if target is None:
            parent = name.rpartition("/")[0]
            base = host[parent] if parent in host else folder / parent if parent else folder
            target = base / src.name
            host[name] = target
        if src.is_dir():
            target.mkdir(parents=True, exist_ok=True)
        elif read_only(target):
            continue
        elif not target.is_file() or target.read_bytes() != src.read_bytes():
            shutil.copy2(src, target)
    shutil.rmtree(scratch, ignore_errors=True)


def _floppy(path, folder=None):
    """A 1.44 MB floppy image, formatted, holding a folder's files if given."""
    with open(path, "wb") as f:
        f.truncate(1474560)
    subprocess.run(["mkfs.fat", "-F", "12", "-n", "FLOPPY", str(path)], check=True,
                   capture_output=True)
    if folder is not None:
        _fill(str(path), folder)


def run(workdir, drives, mounts, autoexec, stop_file, timeout_s, floppy=None,
        floppy_read_only=False, ports=(1, 2), display=None, mono=False, lines=None):
    """One run. drives: {letter: host folder} with C, Y and the mounts;
    autoexec: DOS lines after the drives are set up; ports: the COM ports
    the PC has (UARTs with nothing on the line), and lines: those of them
    on a line to this machine ({port number: TCP port}, _machine). Returns
    (log bytes, stopped, timed_out, seconds QEMU ran)."""
    workdir = Path(workdir)
    images = workdir / "images"
    images.mkdir(exist_ok=True)
    order = ["C"] + sorted(mounts)
    letters = [chr(ord("C") + i) for i in range(len(order) + 1)]
    if order != letters[:-1] or len(letters) > MOST_DISKS:
        raise ValueError("the FreeDOS world gives hard disks the letters C: to %s: in order; "
                         "cannot mount %s" % (chr(ord("C") + MOST_DISKS - 2), ", ".join(order)))
    try:
        return _run_machine(images, drives, order, letters[-1], autoexec, stop_file, timeout_s,
                            floppy, floppy_read_only, ports, display, mono, lines)
    finally:
        shutil.rmtree(images, ignore_errors=True)


def _boot_floppy(path, runner_letter, saved):
    """A: the boot floppy with the CONFIG.SYS and AUTOEXEC.BAT of every run
    and the runner's tools. AUTOEXEC.BAT calls BOOT.BAT on the runner's
    disk, which holds the run's own lines; with `saved`, it first waits
    in WAITKEY.COM, where the machine is saved."""
    shutil.copyfile(FLOPPY, path)
    os.chmod(path, 0o644)
    auto = ["@ECHO OFF"] + (["A:\\WAITKEY.COM"] if saved else []) + \
        ["A:\\ALIAS.COM %s" % runner_letter, "A:\\PORTS.COM", "CALL Y:\\" + BOOT_BAT,
         "A:\\POWEROFF.COM"]
    for name, content in (("CONFIG.SYS", _dos_text(CONFIG_SYS)), ("AUTOEXEC.BAT", _dos_text(auto))):
        source = path.with_name(name)
        source.write_bytes(content)
        _mtools("mcopy", "-o", "-i", str(path), str(source), "::/" + name)
        source.unlink()
    for name in FLOPPY_TOOLS:
        _mtools("mcopy", "-o", "-i", str(path), str(built.program(name)), "::/" + name)


def _machine(boot, disks, floppy, floppy_read_only, ports, console, lines=None):
    """QEMU's command line for the PC: the boot floppy, B:, the COM ports,
    the hard disks (images in order) and the debug console. A port in
    `lines` ({port number: TCP port}) is a line to a server on this
    machine's 127.0.0.1, which QEMU connects to as it starts; the others
    have nothing on the line."""
    args = [QEMU, "-accel", "tcg", "-m", "16", "-nodefaults", "-vga", "std",
            "-no-reboot", "-nic", "none", "-boot", "a",
            "-device", "isa-debug-exit,iobase=0xf4,iosize=1",
            "-drive", "file=%s,if=floppy,index=0,format=raw,readonly=on" % boot]
    if floppy is None:
        args += ["-drive", "if=floppy,index=1"]
    else:
        args += ["-drive", "file=%s,if=floppy,index=1,format=raw%s"
                 % (floppy, ",readonly=on" if floppy_read_only else "")]
    for n in (1, 2):
        if n in (lines or {}):
            args += ["-chardev", "socket,id=com%d,host=127.0.0.1,port=%d,nodelay=on"
                     % (n, lines[n]),
                     "-device", "isa-serial,chardev=com%d,index=%d" % (n, n - 1)]
        elif n in ports:
            args += ["-chardev", "null,id=com%d" % n,
                     "-device", "isa-serial,chardev=com%d,index=%d" % (n, n - 1)]
    for index, disk in enumerate(disks):
        args += disk.qemu_args(index)
    return args + ["-chardev", "file,id=debugcon,path=%s" % console,
                   "-device", "isa-debugcon,iobase=0xe9,chardev=debugcon"]


def _headless(monitor):
    """QEMU's arguments for a run of the tests: no display, the test clock,
    the monitor on a socket."""
    return ["-rtc", "base=%s,clock=vm" % CLOCK, "-display", "none",
            "-monitor", "unix:%s,server,nowait" % monitor]


def _run_machine(images, drives, order, runner_letter, autoexec, stop_file, timeout_s, floppy,
                 floppy_read_only, ports, display, mono, lines):
    """run() on its disk images: a saved machine loaded, or with a display
    a machine booted."""
    disks, copied = {}, {}
    for letter in order + ["Y"]:
        disks[letter] = Disk(images / ("%s.img" % letter.lower()))
        copied[letter] = _fill(disks[letter].where(), drives[letter])
    if (Path(drives["Y"]) / BOOT_BAT).exists():
        raise ValueError("%s is the FreeDOS runner's own" % BOOT_BAT)
    boot_bat = images / BOOT_BAT
    boot_bat.write_bytes(_dos_text(["@ECHO OFF"] + (["A:\\MODE7.COM"] if mono else []) + list(autoexec)))
    _mtools("mcopy", "-i", disks["Y"].where(), str(boot_bat), "::/" + BOOT_BAT)
    b = None
    if floppy is not None:
        b = images / "b.img"
        _floppy(b, floppy)
    in_order = [disks[letter] for letter in order + ["Y"]]
    kind = (len(disks), floppy is not None, floppy_read_only, tuple(ports), runner_letter)
    console = images / "debugcon"
    console.write_bytes(b"")
    # For a look at a run: BRINDEXT_QEMU_DISPLAY=curses (in a terminal of its own).
    display = display or os.environ.get("BRINDEXT_QEMU_DISPLAY")
    stopped = False
    if display is None:
        saved = _saved_machine(kind)
        if saved is None:
            return b"(the kernel never finished its boot)", False, True, 0.0
        monitor = images / "monitor"
        args = _machine(saved.boot, in_order, b, floppy_read_only, ports, console, lines)
        args += _headless(monitor) + ["-incoming", "exec:cat %s" % saved.state]
        out, status, timed_out, stopped, seconds = _wait(args, timeout_s, console,
                                                         bool(stop_file), monitor)
    else:
        boot = images / "a.img"
        _boot_floppy(boot, runner_letter, saved=False)
        args = _machine(boot, in_order, b, floppy_read_only, ports, console, lines)
        # A person's run keeps the real date.
        args += ["-rtc", "base=localtime,clock=vm", "-display", display]
        start = time.monotonic()
        status = subprocess.run(args).returncode
        seconds = time.monotonic() - start
        out, timed_out = b"", False
    for letter in ("C", "Y"):
        _read_back(disks[letter].where(), drives[letter], images / "scratch", copied[letter],
                   own={BOOT_BAT} if letter == "Y" else ())
    if floppy is not None and not floppy_read_only:
        _read_back(str(b), floppy, images / "scratch", dos_names(floppy).keys())
    if status != ENDED and not timed_out and not stopped:
        out += b"\n(QEMU ended with status %d)" % status
    return out, stopped, timed_out, seconds


class _Saved:
    """A machine saved in WAITKEY.COM: its boot floppy and QEMU's state."""

    def __init__(self, boot, state):
        self.boot, self.state = boot, state


# Booted machines, one for each kind of PC (disks, B:, ports), made once a
# process and kept until it ends. A run loads one instead of booting: the
# kernel and shell's start took about 0.6 s of a run's 1 s.
_saved = {}
_saved_lock = threading.Lock()
_saved_dir = None


def _saved_machine(kind):
    global _saved_dir
    with _saved_lock:
        if kind not in _saved:
            if _saved_dir is None:
                _saved_dir = Path(tempfile.mkdtemp(prefix="brindext-freedos-saved-"))
                atexit.register(shutil.rmtree, _saved_dir, True)
            for attempt in range(1 + BOOT_RETRIES):
                saved = _save_machine(_saved_dir / ("%d-%d" % (len(_saved), attempt)), *kind)
                if saved is not None:
                    _saved[kind] = saved
                    break
        return _saved.get(kind)


def _save_machine(folder, disk_count, with_floppy, floppy_read_only, ports, runner_letter):
    """Boots a PC of that kind on empty disks up to WAITKEY.COM and saves
    it; None if the boot hung."""
    folder.mkdir()
    boot = folder / "a.img"
    _boot_floppy(boot, runner_letter, saved=True)
    disks = [Disk(folder / ("disk%d.img" % n)) for n in range(disk_count)]
    b = None
    if with_floppy:
        b = folder / "b.img"
        _floppy(b)
    console, monitor, state = folder / "debugcon", folder / "monitor", folder / "state"
    console.write_bytes(b"")
    args = _machine(boot, disks, b, floppy_read_only, ports, console) + _headless(monitor)
    proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        while b"R" not in console.read_bytes():
            if proc.poll() is not None or _cpu_seconds(proc.pid) > BOOT_LIMIT_S:
                return None
            time.sleep(0.01)
        _monitor(monitor, ["stop", "migrate \"exec:cat > %s\"" % state])
        _migrated(monitor)
    finally:
        os.killpg(proc.pid, 9)
        proc.wait()
    for disk in disks:
        disk.path.unlink()
    if b is not None:
        b.unlink()
    return _Saved(boot, state)


def _monitor(monitor, commands, timeout_s=10):
    """Gives QEMU's monitor the commands in turn; returns the last one's
    answer. OSError if the monitor does not answer within timeout_s."""
    with socket.socket(socket.AF_UNIX) as s:
        s.settimeout(timeout_s)
        deadline = time.monotonic() + timeout_s
        while True:
            try:
                s.connect(str(monitor))
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.002)
        answer = b""
        for command in [None] + list(commands):
            if command is not None:
                s.sendall(command.encode() + b"\n")
            answer = b""
            while not answer.endswith(b"(qemu) "):
                chunk = s.recv(65536)
                if not chunk:
                    raise OSError("QEMU's monitor closed")
                answer += chunk
    return answer.decode("latin-1")


def _migrated(monitor, timeout_s=10):
    """Waits until QEMU has saved or loaded the machine."""
    deadline = time.monotonic() + timeout_s
    while True:
        answer = _monitor(monitor, ["info migrate"])
        if "Migration status: completed" in answer:
            return
        if "Migration status: failed" in answer or "Migration status: cancelled" in answer \
                or time.monotonic() > deadline:
            raise RuntimeError("QEMU could not save or load the machine")
        time.sleep(0.005)


# A run's time limit counts QEMU's processor time: its translator needs a
# core, and on a loaded machine the wall clock says little about a hang (a
# hung DOS program spins). The wall clock still ends a run at this many times
# the limit.
WALL_LIMIT_FACTOR = 3


def _cpu_seconds(pid):
    try:
        fields = Path("/proc/%d/stat" % pid).read_text().rpartition(")")[2].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, ValueError, IndexError):
        return 0.0


def _screen_text(monitor):
    """The text screen (B800h) as QEMU's monitor reads it, for the log of a
    run that timed out; "" if it cannot be had."""
    try:
        data = _monitor(monitor, ["xp /2000hx 0xb8000"], timeout_s=2)
    except OSError:
        return ""
    cells = [int(w, 16) for w in re.findall(r"0x([0-9a-f]{4})\b", data)]
    chars = bytes(c & 0xFF for c in cells[-2000:]).decode("cp437")
    return "\n".join(chars[i:i + 80].rstrip() for i in range(0, len(chars), 80)).rstrip()


def _wait(args, timeout_s, console, stop, monitor):
    """Runs QEMU on a saved machine (args load it) until it ends, its time
    is up, or (with stop) KEYFEED says on the console that its script is
    used up; returns (output, status, timed_out, stopped, seconds QEMU ran).
    The log of a run that timed out ends with the screen as it was."""
    proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, start_new_session=True)
    chunks = []
    reader = threading.Thread(target=lambda: chunks.append(proc.stdout.read()))
    reader.start()
    start = time.monotonic()
    # From QEMU's start: on a loaded machine the load itself may take seconds.
    wall_deadline = start + timeout_s * WALL_LIMIT_FACTOR
    timed_out = stopped = failed = False
    try:
        _migrated(monitor)
        # A stopped machine takes no keys; the key's release comes 1 ms after.
        _monitor(monitor, ["cont", "sendkey ret 1"])
    except (OSError, RuntimeError) as why:
        chunks.append(b"(the saved machine did not load: %s)\n" % str(why).encode())
        failed = True
    while proc.poll() is None:
        said, cpu = console.read_bytes(), _cpu_seconds(proc.pid)
        if failed:
            pass  # ended at once
        elif stop and b"E" in said:
            stopped = True
        elif cpu > timeout_s or time.monotonic() > wall_deadline:
            timed_out = True
            chunks.append(b"\n(the screen at the timeout)\n" + _screen_text(monitor).encode())
        else:
            time.sleep(0.02)
            continue
        os.killpg(proc.pid, 9)
        proc.wait()
        break
    reader.join()
    proc.stdout.close()
    return b"".join(chunks), proc.returncode, timed_out, stopped, time.monotonic() - start
