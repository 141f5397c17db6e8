"""brindext on a tmux pane of a server of its own (tmux -S, headless,
fixed size): keys by send-keys, the screen by capture-pane (text, and
attributes through -e), the cursor from tmux. With BRINDEXT_TEST_SYNC set,
brindext titles the pane "brindext idle N" once it has drawn the screen
and waits with N keys taken, so each key is sent when the one before has
been dealt with.

    pane = Pane(workdir, build, ["--folder", folder], env)
    pane.send(key)                  # one key word of a key script
    rows, cursor = pane.capture()   # 25 rows of Cells; (row, column, shown)
    screen_problems(expected, rows, cursor, mono)
"""

import os
import re
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "lib"))
import scenario_file  # noqa: E402
import screen_dump  # noqa: E402

ROWS, COLUMNS = scenario_file.ROWS, scenario_file.COLUMNS
KEY_TIMEOUT_S = 10
UTF8 = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
# The pane's terminal: tmux's own entry with 16 colours, where it is installed.
DEFAULT_TERM = next((t for t in ("tmux-256color", "screen")
                     if any(Path(d, t[0], t).exists() for d in ("/usr/share/terminfo", "/lib/terminfo",
                                                                "/etc/terminfo"))), "screen")

# ---- Keys as tmux names them -------------------------------------------------------

_TMUX_NAMES = {
    0x1C0D: "Enter", 0x011B: "Escape", 0x0F09: "Tab", 0x0F00: "BTab", 0x0E08: "BSpace",
    0x4800: "Up", 0x5000: "Down", 0x4B00: "Left", 0x4D00: "Right",
    0x4700: "Home", 0x4F00: "End", 0x4900: "PPage", 0x5100: "NPage",
    0x5200: "IC", 0x5300: "DC", 0x7300: "C-Left", 0x7400: "C-Right",
}
_TMUX_NAMES.update({(0x3B + n) << 8: "F%d" % (n + 1) for n in range(10)})
for _c in "abcdefghijklmnopqrstuvwxyz":
    _TMUX_NAMES[(scenario_file.SCAN_OF_CHARACTER[_c] << 8) | (ord(_c) - 0x60)] = "C-" + _c


def tmux_key(word):
    """(literal?, key) for send-keys, or None when a terminal cannot type it."""
    if word in _TMUX_NAMES:
        return False, _TMUX_NAMES[word]
    c, scan = chr(word & 0xFF), word >> 8
    if " " <= c <= "~" and scenario_file.SCAN_OF_CHARACTER.get(c) == scan:
        return True, c
    if scan == 0 and word >= 0x80:  # a code page 437 character, typed as UTF-8
        return True, screen_dump.GLYPHS[word]
    return None

# ---- Reading a captured pane ------------------------------------------------------

# ANSI's colour numbers back to the PC's (red 1 is the PC's 4, blue 4 its 1).
_PC_COLOUR = [0, 4, 2, 6, 1, 5, 3, 7]
_ESCAPE = re.compile(r"\x1b\[([0-9;]*)m|\x1b[^\[]|\x1b\[[0-9;?]*[A-Za-z]")


class Cell:
    def __init__(self, char, fg, bg, bold, blink, reverse):
        self.char, self.fg, self.bg = char, fg, bg
        self.bold, self.blink, self.reverse = bold, blink, reverse

    def attribute(self):
        """The PC's attribute byte for a colour terminal's cell."""
        fg = self.fg if self.fg is not None else 7
        bg = self.bg if self.bg is not None else 0
        if self.bold and fg < 8:
            fg += 8  # a terminal of 8 colours shows bright ones as bold
        return (0x80 if self.blink else 0) | bg << 4 | fg


def _sgr(state, params):
    codes = [int(p) if p else 0 for p in params.split(";")] if params else [0]
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            state.update(fg=None, bg=None, bold=False, blink=False, reverse=False)
        elif c == 1:
            state["bold"] = True
        elif c == 22:
            state["bold"] = False
        elif c == 5:
            state["blink"] = True
        elif c == 25:
            state["blink"] = False
        elif c == 7:
            state["reverse"] = True
        elif c == 27:
            state["reverse"] = False
        elif 30 <= c <= 37:
            state["fg"] = _PC_COLOUR[c - 30]
        elif 90 <= c <= 97:
            state["fg"] = _PC_COLOUR[c - 90] + 8
        elif 40 <= c <= 47:
            state["bg"] = _PC_COLOUR[c - 40]
        elif c == 39:
            state["fg"] = None
        elif c == 49:
            state["bg"] = None
        elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
            n = codes[i + 2]
            value = _PC_COLOUR[n % 8] + (8 if 8 <= n < 16 else 0)
            state["fg" if c == 38 else "bg"] = value
            i += 2
        i += 1


def parse_capture(text):
    """25 rows of Cells from `capture-pane -p -e -N`."""
    state = dict(fg=None, bg=None, bold=False, blink=False, reverse=False)
    rows = []
    for line in text.split("\n")[:ROWS]:
        cells, at = [], 0
        for m in _ESCAPE.finditer(line):
            cells += [Cell(ch, **state) for ch in line[at:m.start()]]
            if m.group(1) is not None or m.group(0) == "\x1b[m":
                _sgr(state, m.group(1) or "")
            at = m.end()
        cells += [Cell(ch, **state) for ch in line[at:]]
        rows.append(cells)
    while len(rows) < ROWS:
        rows.append([])
    return rows


def mono_look(attribute):
    """(bold, blink, reverse, blank) of a monochrome attribute byte."""
    return (bool(attribute & 0x08), bool(attribute & 0x80),
            (attribute & 0x70) == 0x70 and (attribute & 0x07) == 0, (attribute & 0x77) == 0)


def screen_problems(expected, rows, cursor, mono):
    """Lines naming where the captured pane differs from an expected screen."""
    out = []
    for r in range(ROWS):
        cells = rows[r]
        text = "".join(c.char for c in cells).ljust(COLUMNS)
        want_text = expected.text[r]
        if mono:
            want_text = "".join(" " if mono_look(a)[3] else ch
                                for ch, a in zip(want_text, expected.attrs[r]))
        if text[:COLUMNS] != want_text:
            out += ["row %d text:" % r, "  want |%s|" % want_text, "  got  |%s|" % text[:COLUMNS]]
        elif len(cells) < COLUMNS:
            out.append("row %d: %d cells captured, not %d" % (r, len(cells), COLUMNS))
        elif mono:
            got = [(c.bold, c.blink, c.reverse) for c in cells]
            want = [mono_look(a)[:3] for a in expected.attrs[r]]
            if got != want:
                col = next(i for i, (g, w) in enumerate(zip(got, want)) if g != w)
                out.append("row %d column %d: bold/blink/reverse %s, want %s"
                           % (r, col, got[col], want[col]))
        else:
            got = bytes(c.attribute() for c in cells[:COLUMNS])
            if got != expected.attrs[r]:
                out += ["row %d attributes:" % r,
                        "  want %s" % scenario_file.attr_runs(expected.attrs[r]),
                        "  got  %s" % scenario_file.attr_runs(got)]
        if len(out) > 12:
            out.append("...")
            break
    if expected.cursor[0] < ROWS and cursor[:2] != expected.cursor:
        out.append("cursor at %d %d, want %d %d" % (cursor[0], cursor[1], *expected.cursor))
    return out

# ---- A tmux pane running brindext ---------------------------------------------


class Pane:
    """brindext in a detached tmux session of a server of its own."""

    def __init__(self, workdir, build, args, env, size=(COLUMNS, ROWS), job=False, user=None):
        self.workdir = workdir
        self.socket = str(workdir / "tmux.sock")
        self.rc_file = workdir / "rc"
        self.given = 0
        term = env.get("TERM", DEFAULT_TERM)
        # The pane's TERM is tmux's default-terminal; the wrapper sets the one asked for.
        # TERM None: unset, as in a bare environment.
        term = env.get("TERM", DEFAULT_TERM)
        # job: brindext as a job shell's foreground job (job.py), for Ctrl-C and Ctrl-Z.
        launcher = "'%s' '%s' " % (sys.executable, HERE / "job.py") if job else ""
        # user: a uid that brindext runs as (its group the same number), an ordinary user's run.
        if user is not None:
            launcher += "setpriv --reuid=%d --regid=%d --clear-groups " % (user, user)
        command = ("{t}; stty -g > '{w}/stty.before'; {j}'{b}' {a} > '{w}/out' 2> '{w}/err'; "
                   "echo $? > '{w}/rc.tmp'; stty -g > '{w}/stty.after'; mv '{w}/rc.tmp' '{w}/rc'; "
                   "sleep 600").format(t="unset TERM" if term is None else "export TERM='%s'" % term,
                                       w=workdir, j=launcher, b=build / "brindext",
                                       a=" ".join("'%s'" % a for a in args))
        environment = dict(UTF8, BRINDEXT_TEST_SYNC="1")
        environment.update(env)
        options = []
        for name, value in environment.items():
            if value is not None:
                options += ["-e", "%s=%s" % (name, value)]
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", str(size[0]), "-y", str(size[1]),
                  *options, "sh", "-c", command)

    def tmux(self, *args):
        environment = dict(os.environ, TERM="xterm", **UTF8)  # the client's, for a headless run
        return subprocess.run(["tmux", "-u", "-S", self.socket] + list(args), capture_output=True,
                              text=True, env=environment, timeout=20).stdout

    def info(self, fmt):
        return self.tmux("display-message", "-p", fmt).strip()

    def ended(self):
        return self.rc_file.exists()

    def exit_code(self):
        return int(self.rc_file.read_text().strip()) if self.ended() else None

    def wait_idle(self, keys):
        """Until brindext waits with `keys` taken, or has ended: True then."""
        deadline = time.time() + KEY_TIMEOUT_S
        while time.time() < deadline:
            if self.info("#{pane_title}") == "brindext idle %d" % keys or self.ended():
                return True
            time.sleep(0.01)
        return False

    def send(self, word, *, wait=True):
        literal, key = tmux_key(word)
        self.tmux("send-keys", *(["-l"] if literal else []), "--" if literal else key,
                  *([key] if literal else []))
        self.given += 1
        return self.wait_idle(self.given) if wait else True

    def capture(self):
        rows = parse_capture(self.tmux("capture-pane", "-p", "-e", "-N"))
        x, y, visible = self.info("#{cursor_x} #{cursor_y} #{cursor_flag}").split()
        return rows, (int(y), int(x), visible == "1")

    def wait_end(self, timeout_s=KEY_TIMEOUT_S):
        deadline = time.time() + timeout_s
        while time.time() < deadline and not self.ended():
            time.sleep(0.02)
        return self.ended()

    def brindext_pid(self):
        """The brindext below the pane's shell (its child, or job.py's)."""
        parents = {self.info("#{pane_pid}")}
        for _ in range(2):
            for stat in Path("/proc").glob("[0-9]*/stat"):
                try:
                    name, rest = stat.read_text().rsplit(")", 1)
                except OSError:
                    continue
                if rest.split()[1] in parents:
                    if name.endswith("(brindext"):
                        return int(stat.parent.name)
                    parents.add(stat.parent.name)
        return None

    def restored_problems(self):
        """What brindext left wrong in the terminal after it ended."""
        out = []
        if self.info("#{alternate_on}") != "0":
            out.append("the alternate screen is still on")
        if self.info("#{cursor_flag}") != "1":
            out.append("the cursor is still hidden")
        before, after = (self.workdir / "stty.before"), (self.workdir / "stty.after")
        if before.exists() and after.exists() and before.read_text() != after.read_text():
            out.append("the terminal's modes were not put back")
        return out

    def close(self):
        self.tmux("kill-server")


def colour_codes(pane):
    """SGR colour codes in the capture (30-47, 90-107; not the defaults 39, 49)."""
    text = pane.tmux("capture-pane", "-p", "-e", "-N")
    codes = set()
    for params in re.findall(r"\x1b\[([0-9;]*)m", text):
        codes |= {int(p) for p in params.split(";")
                  if p and int(p) not in (39, 49) and (30 <= int(p) <= 47 or 90 <= int(p) <= 107)}
    return codes


def paste(pane, data):
    """`data` written to the pane at once, as a terminal's paste is."""
    buffer = pane.workdir / "paste"
    buffer.write_bytes(data)
    pane.tmux("load-buffer", "-b", "paste", str(buffer))
    pane.tmux("paste-buffer", "-r", "-d", "-b", "paste")


def type_keys(pane, keys):
    """Types `keys` (a key script); False when one was not taken."""
    return all(pane.send(word) for word in scenario_file.parse_keys(keys))


def process_state(pid):
    try:
        return Path("/proc/%d/stat" % pid).read_text().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


def wait_for(condition, timeout_s=KEY_TIMEOUT_S):
    deadline = time.time() + timeout_s
    while time.time() < deadline:
        if condition():
            return True
        time.sleep(0.02)
    return condition()


def tty_modes(pane):
    return subprocess.run(["stty", "-F", pane.info("#{pane_tty}"), "-g"], capture_output=True,
                          text=True).stdout


def screen_text(pane):
    return ["".join(c.char for c in row) for row in pane.capture()[0]]
