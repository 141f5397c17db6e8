"""./run.sh as a person types it: its refusals, its folder, and the FreeDOS
world drawn in a tmux pane (QEMU's curses display), each on this build
(BRINDEXT_BUILD: nothing installed or built).

    python3 tests/terminal/run_sh_scenarios.py BUILD_DIR [NAME ...]

  - refusals: one line and exit 2, before anything is installed, built or
    written; --demo with a folder of the user's, every way it can be given,
    leaves that folder's table and listing as they were;
  - a folder that begins with / is a folder, not an option;
  - --freedos: what BRINDEXT prints reaches the terminal and its exit code
    is run.sh's; no terminal, a terminal under 80x25, a read-only table.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
TOP = HERE.parents[1]
RUN_SH = TOP / "run.sh"
sys.path[:0] = [str(HERE.parent / d) for d in ("worlds", "lib")]
import config_images  # noqa: E402
import freedos  # noqa: E402
import harness  # noqa: E402

UTF8 = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
# A FreeDOS boot and BRINDEXT's run, on a loaded machine.
FREEDOS_S = 60
TABLE = b"the user's own table\r\n" + bytes(range(256))


def environment(build, **more):
    env = dict(os.environ, BRINDEXT_BUILD=str(build), **UTF8)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    env.update(more)
    return env


def listing(folder):
    """{name: (mode, bytes)} of a folder's files, and its own mode."""
    out = {".": oct(os.stat(folder).st_mode)}
    for p in sorted(Path(folder).rglob("*")):
        out[p.relative_to(folder).as_posix()] = (oct(p.stat().st_mode), p.read_bytes() if p.is_file() else None)
    return out


def user_folder(parent):
    folder = Path(parent) / "mine"
    folder.mkdir()
    (folder / "BRINDEXT.DAT").write_bytes(TABLE)
    (folder / "BRINDEXT.DAT").chmod(0o600)
    return folder

# ---- Refusals ------------------------------------------------------------------------

# {rel} and {abs} are a folder of the user's holding a table; DISPLAY is set
# for --dosbox, so that no missing display refuses first.
REFUSED = [
    (["no-such-folder"], "run.sh: there is no folder no-such-folder; make it first"),
    (["--dosbox", "no-such-folder"], "run.sh: there is no folder no-such-folder; make it first"),
    (["--folder", "/dev/null"], "run.sh: /dev/null is no folder"),
    (["--host", ""], "run.sh: --host needs a value"),
    (["/tmp/no-such-folder-of-brindext"], "run.sh: /tmp/no-such-folder-of-brindext is neither a folder nor"),
    (["/X"], "run.sh: /X is neither a folder nor one of BRINDEXT's options /U, /D, /B, /?"),
    (["{abs}", "/U/Q"], "run.sh: /U/Q is neither a folder nor"),
    (["{rel}", "{abs}"], "run.sh: one folder only"),
    (["--freedos", "--host", "COM2:2400,7E1"], "run.sh: --host is for the terminal world"),
    (["--freedos", "--demo", "/U"], "run.sh: with --demo, DOS's prompt takes BRINDEXT /U or /D"),
    (["--zip", "{rel}"], "run.sh: --zip takes nothing else"),
    # Words that a DOS batch line would take for a redirection or a variable.
    (["--freedos", "{rel}", "-x>BRINDEXT.DAT"], "run.sh: in DOS, the options are at most 100 characters"),
    (["--dosbox", "{rel}", "-x|DEL BRINDEXT.DAT"], "run.sh: in DOS, the options are at most 100 characters"),
    (["--freedos", "{rel}", "-%PATH%"], "run.sh: in DOS, the options are at most 100 characters"),
]
DEMO = "run.sh: --demo runs in /tmp/brindext-demo-%d and takes no folder" % os.getuid()
for world in ([], ["--freedos"], ["--dosbox"]):
    for given in (["{rel}"], ["{abs}"], ["--folder", "{rel}"], ["--folder", "{abs}"]):
        REFUSED.append((world + ["--demo"] + given, DEMO))
REFUSED += [(["{rel}", "--demo", "/U"], DEMO), (["--freedos", "--folder", "{abs}", "--demo"], DEMO)]


def check_refused(build, args, want):
    """Refused with one line, and the user's folder as it was; no folder made."""
    with tempfile.TemporaryDirectory(prefix="brindext-run-") as here:
        mine = user_folder(here)
        before = listing(mine)
        args = [a.format(rel=mine.name, abs=mine) for a in args]
        p = subprocess.Popen([str(RUN_SH)] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                             stdin=subprocess.DEVNULL, cwd=here, env=environment(build, DISPLAY=":0"),
                             start_new_session=True)
        try:
            out, err = p.communicate(timeout=20)
        except subprocess.TimeoutExpired:
            # What it started too (a DOSBox that found no display).
            os.killpg(p.pid, 9)
            p.communicate()
            return "run.sh did not end"
        lines = err.splitlines()
        if p.returncode != 2 or len(lines) != 1 or not lines[0].startswith(want) or out:
            return "exit %d, stdout %r, stderr %r; want 2 and one line %r" % (
                p.returncode, out[:80], err[:300], want)
        if listing(mine) != before:
            return "the folder now holds %s" % sorted(listing(mine))
        if os.listdir(here) != [mine.name]:
            return "run.sh made %s" % os.listdir(here)
    return None

# ---- In a tmux pane ----------------------------------------------------------------


class Session:
    """A shell command in a detached tmux session of a server of its own;
    the pane is its terminal, standard output included."""

    def __init__(self, workdir, command, env, size=(80, 25)):
        self.socket, self.rc_file = str(workdir / "tmux.sock"), workdir / "rc"
        line = "%s; echo $? > '%s.tmp'; mv '%s.tmp' '%s'; sleep 600" % (
            command, self.rc_file, self.rc_file, self.rc_file)
        options = [o for name, value in env.items() for o in ("-e", "%s=%s" % (name, value))]
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", str(size[0]), "-y", str(size[1]),
                  *options, "sh", "-c", line)

    def tmux(self, *args):
        env = dict(os.environ, TERM="xterm", **UTF8)
        return subprocess.run(["tmux", "-u", "-S", self.socket] + list(args), capture_output=True,
                              text=True, env=env, timeout=20).stdout

    def text(self):
        return self.tmux("capture-pane", "-p")

    def wait_text(self, want, timeout_s=FREEDOS_S):
        deadline = time.time() + timeout_s
        while time.time() < deadline:
            if want in self.text():
                return True
            time.sleep(0.1)
        return False

    def wait_end(self, timeout_s=FREEDOS_S):
        deadline = time.time() + timeout_s
        while time.time() < deadline and not self.rc_file.exists():
            time.sleep(0.1)
        return int(self.rc_file.read_text()) if self.rc_file.exists() else None

    def keys(self, *keys):
        self.tmux("send-keys", *keys)

    def close(self):
        self.tmux("kill-server")


def in_pane(build, args, steps, size=(80, 25), tty_env=None):
    """run.sh ARGS in a pane; `steps(session)` returns a problem or None."""
    workdir = Path(tempfile.mkdtemp(prefix="brindext-run-sh-"))
    # As a job shell's foreground job, so that Ctrl-C reaches run.sh alone.
    command = "'%s' '%s' '%s' %s" % (sys.executable, HERE / "job.py", RUN_SH, " ".join("'%s'" % a for a in args))
    env = {"BRINDEXT_BUILD": str(build), "TERM": "xterm", **UTF8, **(tty_env or {})}
    s = Session(workdir, command, env, size)
    try:
        return steps(s)
    finally:
        s.close()
        shutil.rmtree(workdir, ignore_errors=True)


def ended(s, want_rc, want_text):
    rc = s.wait_end()
    screen = s.text()
    if rc != want_rc or want_text not in screen:
        return "exit %r, want %d; the pane:\n%s\nwant %r on it" % (rc, want_rc, screen.rstrip(), want_text)
    return None


def case_absolute_folder(build):
    """./run.sh /abs/folder: setup mode's save lands there (it was once taken
    for one of BRINDEXT's options, and the run went to work/)."""
    with tempfile.TemporaryDirectory(prefix="brindext-run-") as here:
        mine = Path(here) / "abs"
        mine.mkdir()

        def steps(s):
            if not s.wait_text("Extermal", 20):
                return "no setup menu:\n%s" % s.text()
            s.keys("Escape")
            return ended(s, 0, "")
        problem = in_pane(build, [str(mine)], steps)
        if problem:
            return problem
        saved = mine / "BRINDEXT.DAT"
        if not saved.is_file() or saved.stat().st_size != config_images.FILE_SIZE:
            return "%s holds %s, want the saved BRINDEXT.DAT" % (mine, os.listdir(mine))
    return None


def freedos_case(run):
    def case(build):
        missing = freedos.available()
        if missing:
            raise harness.Skip(missing)
        with tempfile.TemporaryDirectory(prefix="brindext-run-") as here:
            return run(build, Path(here))
    return case


def case_freedos_says(args, want_rc, want_text):
    def run(build, here):
        return in_pane(build, ["--freedos", str(here)] + args, lambda s: ended(s, want_rc, want_text))
    return freedos_case(run)


def freedos_small_terminal(then, want_rc, want_text):
    """80x24: brindext's notice, keys typed meanwhile not shown, until the
    pane is 80x25 (then the run) or Ctrl-C (then the end, as brindext's)."""
    def run(build, here):
        def steps(s):
            if not s.wait_text("BRINDEXT needs an 80x25 terminal; this one is 80x24.", 20):
                return "no notice:\n%s" % s.text()
            s.keys("-l", "xyz")
            time.sleep(0.3)
            screen = s.text()
            if "Enlarge the window, or press Ctrl-C to end." not in screen or "xyz" in screen \
                    or s.rc_file.exists():
                return "the notice is not whole, keys show, or run.sh ended:\n%s" % screen
            then(s)
            return ended(s, want_rc, want_text)
        return in_pane(build, ["--freedos", str(here), "/?"], steps, size=(80, 24))
    return freedos_case(run)


def freedos_read_only_table(build, here):
    """A read-only BRINDEXT.DAT: the failed save's box, Y leaves with exit
    code 5, and the file keeps its bytes and mode."""
    table = here / "BRINDEXT.DAT"
    table.write_bytes(demo_table(build))
    table.chmod(0o444)
    before = listing(here)

    def steps(s):
        if not s.wait_text("Extermal"):
            return "no setup menu:\n%s" % s.text()
        s.keys("Escape")
        if not s.wait_text("The protocols could not be saved to"):
            return "no box of a failed save:\n%s" % s.text()
        s.keys("y")
        return ended(s, 5, "")
    problem = in_pane(build, ["--freedos", str(here)], steps)
    if problem or listing(here) != before:
        return problem or "the folder changed: %s" % listing(here)
    return None


def demo_table(build):
    return (Path(build) / "demo" / "BRINDEXT.DAT").read_bytes()


def freedos_no_terminal(build, here):
    """Standard output not a terminal: one line, a status that is not 0."""
    p = subprocess.run([str(RUN_SH), "--freedos", str(here), "/?"], capture_output=True, text=True,
                       timeout=60, stdin=subprocess.DEVNULL, env=environment(build))
    lines = p.stderr.splitlines()
    if p.returncode == 0 or len(lines) != 1 or "standard output is not a terminal;" not in lines[0] or p.stdout:
        return "exit %d, stdout %r, stderr %r; want a status, one line" % (p.returncode, p.stdout[:80], p.stderr)
    return None


CASES = [
    ("an absolute folder", case_absolute_folder),
    ("--freedos /U without a host", case_freedos_says(["/U"], 1,
                                                      "BRINDEXT: the communications program is not loaded.")),
    ("--freedos /?", case_freedos_says(["/?"], 0, "Exit codes: 0 setup ended or a driver was started")),
    ("--freedos in an 80x24 terminal, enlarged",
     freedos_small_terminal(lambda s: s.tmux("resize-window", "-x", "80", "-y", "25"), 0,
                            "BRINDEXT 1.1: external file-transfer protocols")),
    ("--freedos in an 80x24 terminal, Ctrl-C", freedos_small_terminal(lambda s: s.keys("C-c"), 130, "")),
    ("--freedos with a read-only BRINDEXT.DAT", freedos_case(freedos_read_only_table)),
    ("--freedos without a terminal", freedos_case(freedos_no_terminal)),
]


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip().splitlines()[2].strip())
        return 2
    build = Path(argv[1]).resolve()
    names = argv[2:]
    cases = [("refused: %s" % " ".join(args), lambda a=args, w=want: check_refused(build, a, w))
             for args, want in REFUSED]
    cases += [(name, lambda r=run: r(build)) for name, run in CASES]
    if names:
        cases = [c for c in cases if c[0] in names]
    return harness.run_cases(cases)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
