"""The DOSBox 0.74 world of dos_run (Debian's dosbox), headless: SDL's
dummy video and audio. Each run gets its own conf; the drives are the host
folders themselves, mounted. tests/worlds/nosplash.cpp, preloaded when
CTest names it in BRINDEXT_DOSBOX_PRELOAD, skips the splash screen.

DOSBox's shell does not expand %ERRORLEVEL%: EL.BAT on Y: writes the code.
The conf and EL.BAT serve DOSBox-X too (dosboxx.py).
"""

import os
import shutil
import signal
import subprocess
import threading
import time
from pathlib import Path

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


def available():
    """None, or why this world cannot run here."""
    return None if shutil.which("dosbox") else "no dosbox on PATH"


def check(description):
    if description.floppy is not None or description.floppy_read_only:
        raise ValueError("a floppy in B: is the FreeDOS world's only")


def errorlevel_lines(runner, index):
    """The batch lines after command `index` that write its exit code."""
    return ["CALL %s:\\EL.BAT %d" % (runner, index)]


def batch_end():
    return []


def runner_batches(runner):
    """{name: lines} of the batch files on Y: beside RUN.BAT."""
    # IF ERRORLEVEL n is true for codes >= n, so test from 255 down and jump
    # to the first match; only that label's ECHO runs, so only one value is
    # ever written (a ">F" on a false IF would still create F). Most
    # commands end with 0, which is told first (in DOSBox-X 15 ms less).
    lines = ["@ECHO OFF", "IF NOT ERRORLEVEL 1 GOTO L0"]
    lines += ["IF ERRORLEVEL %d GOTO L%d" % (n, n) for n in range(255, 0, -1)]
    lines += [":L0", "ECHO 0>%s:\\EL%%1.TXT" % runner, "GOTO END"]
    for n in range(255, 0, -1):
        lines += [":L%d" % n, "ECHO %d>%s:\\EL%%1.TXT" % (n, runner), "GOTO END"]
    lines.append(":END")
    return {"EL.BAT": lines}


def _quote(path):
    path = str(Path(path).resolve())
    return '"%s"' % path if " " in path else path


def conf(description, drives, runner, mount_lines=None):
    """The conf's text: the defaults, the description's machine and
    settings, the mounts (by default the host folders) and the autoexec
    that calls RUN.BAT."""
    d = description
    settings = {s: dict(kv) for s, kv in DEFAULT_SETTINGS.items()}
    settings["dosbox"]["machine"] = d.machine
    for section, kv in d.settings.items():
        settings.setdefault(section, {}).update(kv)
    text = []
    for section, kv in settings.items():
        text.append("[%s]" % section)
        text += ["%s=%s" % item for item in kv.items()]
        text.append("")
    text.append("[autoexec]")
    if mount_lines is None:
        mount_lines = ["mount %s %s" % (letter.lower(), _quote(drives[letter]))
                       for letter in ["C", runner] + sorted(d.mounts)]
    text += mount_lines
    text += list(d.autoexec)
    text += ["c:", "call %s:\\run.bat" % runner.lower(), "exit", ""]
    return "\n".join(text)


def execute(description, workdir, drives, runner):
    """One DOSBox process; drives: {letter: host folder}, the runner's
    files on `runner`. Returns (output, stopped, timed_out, seconds)."""
    d = description
    conf_path = Path(workdir) / "dosbox.conf"
    conf_path.write_text(conf(d, drives, runner))
    deadline = time.monotonic() + d.timeout_s
    proc_env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    # The build's tests/worlds/nosplash.cpp, named by CTest: DOSBox's splash
    # screen was 0.6 s of a 0.7 s run.
    preload = os.environ.get("BRINDEXT_DOSBOX_PRELOAD")
    if preload:
        proc_env["LD_PRELOAD"] = " ".join(filter(None, [preload, os.environ.get("LD_PRELOAD")]))
    proc = subprocess.Popen(["dosbox", "-conf", str(conf_path), "-noconsole"],
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, env=proc_env,
                            start_new_session=True)
    stop_file = drives[runner] / d.stop_file if d.stop_file else None
    stop = (lambda: stop_file.exists()) if stop_file else (lambda: False)
    return wait_or_stop(proc, deadline, stop)


def wait_or_stop(proc, deadline, stop):
    """Waits for the emulator to exit, ending it once stop() is true or at
    the deadline; returns (output, stopped, timed_out, seconds it ran). A
    thread reads the output so that a chatty emulator cannot block on a
    full pipe."""
    start = time.monotonic()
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
    return b"".join(chunks), stopped, timed_out, time.monotonic() - start
