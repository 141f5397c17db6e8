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
# The build's own aborts that come now and then under load and say nothing
# of the program under test: (the error, a frame on its stack, how often a
# run is started again). Inside LOADFIX (a few runs in a hundred) nothing
# else has run yet; in the shell's IF EXIST, DOS_Canonicalize calls through
# a bad table index. After an abort run_x.js copies nothing back, so the
# run starts again on the folders as they were.
KNOWN_ABORTS = (
    ("RuntimeError: unreachable", "LOADFIX", 2),
    ("RuntimeError: table index is out of bounds", "DOS_Canonicalize", 1),
)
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
    what DOS left in them. A run that ends in one of KNOWN_ABORTS is
    started again, and says so on standard output. Returns (output,
    stopped, timed_out, seconds the last session ran)."""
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
    retried, starts = "", {}
    while True:
        proc = subprocess.Popen(["node"] + _NODE_FLAGS + [str(_DRIVER), str(spec_path)],
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, start_new_session=True)
        # run_x.js keeps the deadline itself; this one is for a stuck driver.
        out, _, killed, seconds = dosbox.wait_or_stop(proc, time.monotonic() + d.timeout_s + 30,
                                                      lambda: False)
        text = out.decode("utf-8", "replace")
        report = _report(text)
        error = report.get("error", "")
        abort = known_abort(report)
        if abort is None or starts.get(abort, 0) == abort[2]:
            break
        starts[abort] = starts.get(abort, 0) + 1
        said = "DOSBox-X aborted (%s in %s); the run of %s starts again" % (
            abort[0], abort[1], " | ".join(d.commands))
        print("  (%s)" % said, flush=True)
        retried += "(%s)\n" % said
    how = report.get("ended")
    log = retried + report.get("stdout", "") + ("\n" + error if error else "")
    if how is None:
        log = retried + text + ("\n(driver killed)" if killed else "")
    return log.encode("utf-8"), how == "stopped", how == "timeout" or killed, seconds


def known_abort(report):
    """The entry of KNOWN_ABORTS that run_x.js's report is (the driver names
    the stack's frames), or None. An abort while the folders were being
    given back is none: they may be half written."""
    error = report.get("error", "")
    if report.get("ended") != "error" or report.get("returning"):
        return None
    stack = error.split("\n", 1)[1:]
    return next((a for a in KNOWN_ABORTS if error.startswith(a[0]) and a[1] in "".join(stack)), None)


def _report(text):
    for line in reversed(text.strip().splitlines()):
        if line.startswith("{"):
            try:
                return json.loads(line)
            except ValueError:
                break
    return {}
