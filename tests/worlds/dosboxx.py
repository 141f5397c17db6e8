"""The DOSBox-X world of dos_run: the `emulators` package's WebAssembly
build, run by Node (tests/worlds/x/run_x.js, the package pinned in
tests/worlds/x/package-lock.json). It works on its own copy of the drives'
folders, in memory; C: and Y: are given back to their host folders when
the run ends (other mounts are not). The end of the batch is seen by a
marker it echoes last. A folder= on a small file system is therefore no
full disk there. The conf and EL.BAT are DOSBox 0.74's (dosbox.py).
"""

import json
import shutil
import subprocess
import time
from pathlib import Path

import dosbox

X = Path(__file__).resolve().parent / "x"
_DRIVER = X / "run_x.js"
_MARKER = "BRINDEXT-RUN-ENDED"
_KEEP = "BRXKEEP.$$$"
RETRIES = 2
# V8's baseline wasm compiler only: a run is too short for its optimising
# compiler to repay the work, which on two cores takes the emulator's own
# time (a scenario script in DOSBox-X runs in about 60% of the time).
_NODE_FLAGS = ["--liftoff-only"]

check = dosbox.check
errorlevel_lines = dosbox.errorlevel_lines
runner_batches = dosbox.runner_batches


def available():
    """None, or why this world cannot run here."""
    if not shutil.which("node"):
        return "no node on PATH"
    if not (X / "node_modules" / "emulators").is_dir():
        return "no %s (scripts/install_deps.sh installs it)" % (X / "node_modules" / "emulators")
    return None


def batch_end():
    return ["ECHO " + _MARKER]


def _empty_folders(drives):
    """(letter, host folder) of each empty folder in the drives, the drives
    themselves included."""
    out = []
    for letter, host in sorted(drives.items()):
        for p in [Path(host)] + sorted(Path(host).rglob("*")):
            if p.is_dir() and not any(p.iterdir()):
                out.append((letter, p))
    return out


def execute(description, workdir, drives, runner):
    """One DOSBox-X session through run_x.js; the drives' host folders get
    what DOS left in them. Now and then (a few runs in a hundred, under
    load) the build aborts inside LOADFIX before anything else has run,
    leaving the folders as they were: only that is retried. Returns
    (output, stopped, timed_out, seconds the last session ran)."""
    d = description
    # It mounts its own copy of each folder, named by the letter; the copy
    # is made of files: an empty folder gets one until it is mounted.
    mounts = ["mount %s %s" % (letter.lower(), letter.lower())
              for letter in ["C", runner] + sorted(d.mounts)]
    placeholders = []
    for letter, empty in _empty_folders(drives):
        parts = empty.relative_to(drives[letter]).parts + (_KEEP,)
        placeholders.append("/".join((letter.lower(),) + parts))
        mounts.append("del %s:\\%s" % (letter.lower(), "\\".join(parts)))
    conf_path = Path(workdir) / "dosbox.conf"
    conf_path.write_text(dosbox.conf(d, drives, runner, mounts))
    spec = {"conf": conf_path.read_text(), "timeout_s": d.timeout_s,
            "folders": {letter.lower(): str(Path(host).resolve())
                        for letter, host in drives.items()},
            "marker": _MARKER, "empty_files": placeholders,
            "returned": ["c", runner.lower()],
            "stop_file": runner.lower() + "/" + d.stop_file if d.stop_file else None}
    spec_path = conf_path.with_name("run_x.json")
    spec_path.write_text(json.dumps(spec))
    retried = ""
    for attempt in range(1 + RETRIES):
        proc = subprocess.Popen(["node"] + _NODE_FLAGS + [str(_DRIVER), str(spec_path)],
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, start_new_session=True)
        # run_x.js keeps the deadline itself; this one is for a stuck driver.
        out, _, killed, seconds = dosbox.wait_or_stop(proc, time.monotonic() + d.timeout_s + 30,
                                                      lambda: False)
        text = out.decode("utf-8", "replace")
        report = _report(text)
        error = report.get("error", "")
        if abort_in_loadfix(report) and attempt < RETRIES:
            retried += "(retried: the build aborted inside LOADFIX)\n"
            continue
        break
    how = report.get("ended")
    log = retried + report.get("stdout", "") + ("\n" + error if error else "")
    if how is None:
        log = retried + text + ("\n(driver killed)" if killed else "")
    return log.encode("utf-8"), how == "stopped", how == "timeout" or killed, seconds


def abort_in_loadfix(report):
    """Whether run_x.js's report is the known abort: the WebAssembly build's
    `unreachable` with LOADFIX on its stack (the driver names the frames)."""
    error = report.get("error", "")
    return report.get("ended") == "error" and error.startswith("RuntimeError: unreachable") \
        and "LOADFIX" in error


def _report(text):
    for line in reversed(text.strip().splitlines()):
        if line.startswith("{"):
            try:
                return json.loads(line)
            except ValueError:
                break
    return {}
