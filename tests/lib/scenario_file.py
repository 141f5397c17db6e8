"""The screen scenario form (tests/scenarios/*.scn): what to run, the keys to
feed, and what the screens, the files and the ending must be.

    program KEYECHO                 BUILD/KEYECHO.COM in DOSBox, `sim_run KEYECHO`
    tail /B                         the command tail (optional)
    display hercules                vga (default: svga_s3, mode 3) or hercules (mode 7)
    env NAME=value                  set before the program starts (repeatable)
    screen from:data/session.txt    on the screen before the program starts, as
                                    TYPE shows it (printable ASCII, CR LF)
    timeout 20                      seconds for the DOSBox run (default 20)
    file BRINDEXT.DAT from:data/x.dat   a fixture in C:, from a file beside the .scn
    file OLD.TXT hex:41 42 0D 0A        ... or from hex (may go on, indented)
    serial dummy                    COM1 and COM2 in DOSBox (serialN=dummy; without
                                    it none); the sim always has them, as these
    host 2 S7E1 2400                HOSTSTUB.COM's words ([1|2] [BAD] [Sdps BAUD]):
                                    the stand-in host, resident before the program
                                    (needs `serial dummy`)
    child UTIL\\XFER.EXE            CHILD.COM from the build folder under this name
                                    in C: (repeatable); on the sim, sim_run's twin
                                    of it runs
    after \\CHILD.COM UART          run once the program has exited (repeatable)
                                    in C:\\AFTER, made for them, so that what they
                                    write stays apart; the program is a `child`
    keys snap, "abc", Enter, Down*3, Alt-Pad 27, 1E61, snap
    keys F10                        keys lines add up

    expect snap 1                   the screen at the first `snap`
      |80 characters, as a display shows them (code page 437)         |  x25
      attr 0      1F*7 07*73        attribute runs, HH or HH*count, 80 per row;
      attr 1-24   07*80             rows 0-24, each once, in order
      cursor 1 17                   row, column
    expect file BRINDEXT.DAT        C: at the end of the run
      0102...                       hex, any spacing (or `expect file X absent`,
                                    or `expect file X from:data/y.dat`, a file
                                    beside the .scn, kept by --update while it
                                    still matches)
    expect end waiting              the program was waiting for a key after the
                                    last one (or `expect end exit 0`)

Top-level lines start in column 0; indented lines belong to the one above.
A line whose first non-blank is '#' is a comment, and so is the rest of a
top-level line after " #" (outside quotes in `keys`). Screen rows are never
cut. Everything from the first `expect` on is written by --update.

Keys: items separated by commas, names in any case, `*N` repeats an item.
`snap` is the snapshot marker; a quoted string types each character with
its US-layout scan code; a bare four-digit hex word goes as it is.
"""

import re
from pathlib import Path

import screen_dump

MARKER = 0xFFFF
ROWS, COLUMNS = 25, 80

# ---- Keys ----------------------------------------------------------------------

_UNSHIFTED = {
    "1": 0x02, "2": 0x03, "3": 0x04, "4": 0x05, "5": 0x06, "6": 0x07,
    "7": 0x08, "8": 0x09, "9": 0x0A, "0": 0x0B, "-": 0x0C, "=": 0x0D,
    "q": 0x10, "w": 0x11, "e": 0x12, "r": 0x13, "t": 0x14, "y": 0x15,
    "u": 0x16, "i": 0x17, "o": 0x18, "p": 0x19, "[": 0x1A, "]": 0x1B,
    "a": 0x1E, "s": 0x1F, "d": 0x20, "f": 0x21, "g": 0x22, "h": 0x23,
    "j": 0x24, "k": 0x25, "l": 0x26, ";": 0x27, "'": 0x28, "`": 0x29,
    "\\": 0x2B, "z": 0x2C, "x": 0x2D, "c": 0x2E, "v": 0x2F, "b": 0x30,
    "n": 0x31, "m": 0x32, ",": 0x33, ".": 0x34, "/": 0x35, " ": 0x39,
}
_SHIFTED = dict(zip('!@#$%^&*()_+{}:"~|<>?',
                    '1234567890-=[];\'`\\,./'))

SCAN_OF_CHARACTER = dict(_UNSHIFTED)
for _c, _base in _SHIFTED.items():
    SCAN_OF_CHARACTER[_c] = _UNSHIFTED[_base]
for _c in "abcdefghijklmnopqrstuvwxyz":
    SCAN_OF_CHARACTER[_c.upper()] = _UNSHIFTED[_c]


def _fkeys(first_scan, prefix, high=None):
    keys = {"%sF%d" % (prefix, n): (first_scan + n - 1) << 8 for n in range(1, 11)}
    if high:
        keys["%sF11" % prefix], keys["%sF12" % prefix] = high[0] << 8, high[1] << 8
    return keys


NAMED_KEYS = {
    "Enter": 0x1C0D, "Esc": 0x011B, "Tab": 0x0F09, "Shift-Tab": 0x0F00,
    "Backspace": 0x0E08, "Space": 0x3920,
    "Up": 0x4800, "Down": 0x5000, "Left": 0x4B00, "Right": 0x4D00,
    "Home": 0x4700, "End": 0x4F00, "PgUp": 0x4900, "PgDn": 0x5100,
    "Ins": 0x5200, "Del": 0x5300,
    "Ctrl-Left": 0x7300, "Ctrl-Right": 0x7400, "Ctrl-Home": 0x7700,
    "Ctrl-End": 0x7500, "Ctrl-PgUp": 0x8400, "Ctrl-PgDn": 0x7600,
    "Ctrl-Enter": 0x1C0A, "Ctrl-Backspace": 0x0E7F,
}
NAMED_KEYS.update(_fkeys(0x3B, "", (0x85, 0x86)))
NAMED_KEYS.update(_fkeys(0x54, "Shift-", (0x87, 0x88)))
NAMED_KEYS.update(_fkeys(0x5E, "Ctrl-", (0x89, 0x8A)))
NAMED_KEYS.update(_fkeys(0x68, "Alt-", (0x8B, 0x8C)))
for _c in "ABCDEFGHIJKLMNOPQRSTUVWXYZ":
    NAMED_KEYS["Ctrl-" + _c] = (_UNSHIFTED[_c.lower()] << 8) | (ord(_c) - 0x40)
    NAMED_KEYS["Alt-" + _c] = _UNSHIFTED[_c.lower()] << 8
for _c in "1234567890":
    NAMED_KEYS["Alt-" + _c] = (_UNSHIFTED[_c] + 0x76) << 8
_BY_LOWER = {name.lower(): word for name, word in NAMED_KEYS.items()}


class FormatError(Exception):
    pass


def host_words_ok(text):
    """Whether HOSTSTUB.COM takes `text`: 1, 2, BAD and Sdps BAUD words, any case."""
    words = text.upper().split()
    while words:
        word = words.pop(0)
        if word in ("1", "2", "BAD"):
            continue
        if not (re.fullmatch(r"S[5-8][NOEMS][12]", word) and words and words[0].isdigit()
                and 2 <= int(words.pop(0)) <= 115200):
            return False
    return True


def _typed(text, where):
    words = []
    for c in text:
        if c not in SCAN_OF_CHARACTER:
            raise FormatError("%s: %r has no key of its own; use Alt-Pad or a hex word"
                              % (where, c))
        words.append((SCAN_OF_CHARACTER[c] << 8) | ord(c))
    return words


def _key_item(item, where):
    """The words of one item, its *N repeat applied."""
    count = 1
    m = re.match(r"^(.*?)\s*\*\s*(\d+)$", item, re.S)
    if m and not re.match(r"^(['\"]).*\1$", item, re.S):
        item, count = m.group(1), int(m.group(2))
    if len(item) >= 2 and item[0] in "'\"" and item[-1] == item[0]:
        words = _typed(item[1:-1], where)
    elif item.lower() == "snap":
        words = [MARKER]
    elif re.fullmatch(r"[0-9A-Fa-f]{4}", item):
        words = [int(item, 16)]
    elif re.fullmatch(r"(?i)alt-pad\s+(\d{1,3})", item):
        value = int(item.split()[-1])
        if value > 255:
            raise FormatError("%s: Alt-Pad gives 0 to 255, not %d" % (where, value))
        words = [value]
    elif item.lower() in _BY_LOWER:
        words = [_BY_LOWER[item.lower()]]
    else:
        raise FormatError("%s: unknown key %r" % (where, item))
    return words * count


def split_keys(text, where="keys"):
    """Items of a keys line, quotes kept, comment dropped."""
    items, current, quote = [], "", None
    for c in text:
        if quote:
            current += c
            if c == quote:
                quote = None
        elif c in "'\"":
            quote = c
            current += c
        elif c == ",":
            items.append(current.strip())
            current = ""
        elif c == "#" and (not current or current[-1].isspace()):
            break
        else:
            current += c
    if quote:
        raise FormatError("%s: unclosed quote" % where)
    items.append(current.strip())
    if items and items[-1] == "":
        items.pop()
    if any(item == "" for item in items):
        raise FormatError("%s: empty item between commas" % where)
    return items


def parse_keys(text, where="keys"):
    words = []
    for item in split_keys(text, where):
        words += _key_item(item, where)
    return words


def key_bytes(words):
    return b"".join(w.to_bytes(2, "little") for w in words)

# ---- Attribute runs -------------------------------------------------------------


def attr_runs(attrs):
    """'1F*7 07*73' for a row of attribute bytes."""
    out, i = [], 0
    while i < len(attrs):
        j = i
        while j < len(attrs) and attrs[j] == attrs[i]:
            j += 1
        out.append("%02X" % attrs[i] + ("*%d" % (j - i) if j - i > 1 else ""))
        i = j
    return " ".join(out)


def parse_runs(text, where):
    row = bytearray()
    for run in text.split():
        m = re.fullmatch(r"([0-9A-Fa-f]{2})(?:\*(\d+))?", run)
        if not m:
            raise FormatError("%s: bad attribute run %r" % (where, run))
        row += bytes([int(m.group(1), 16)]) * int(m.group(2) or 1)
    if len(row) != COLUMNS:
        raise FormatError("%s: attribute runs cover %d cells, not %d"
                          % (where, len(row), COLUMNS))
    return bytes(row)

# ---- The file -------------------------------------------------------------------


class ExpectedScreen:
    def __init__(self, number):
        self.number = number
        self.text = []      # 25 strings of 80 characters
        self.attrs = []     # 25 rows of 80 bytes
        self.cursor = None  # (row, column)


class Scenario:
    def __init__(self, path):
        self.path = Path(path)
        self.name = self.path.name
        self.program = None
        self.tail = ""
        self.display = "vga"
        self.env = []               # [(NAME, value)]
        self.screen = None          # text TYPEd before the program, or None
        self.timeout_s = 20
        self.files = {}             # {"NAME.EXT" or "DIR/NAME.EXT": bytes}
        self.serial = None          # None or "dummy"
        self.host = None            # HOSTSTUB.COM's words, e.g. "2 S7E1 2400"
        self.children = []          # C: paths that get CHILD.COM
        self.after = []             # command lines run after the program
        self.keys = []              # words, markers included
        self.keys_text = []
        self.screens = {}           # {number: ExpectedScreen}
        self.expected_files = {}    # {path: bytes, or None for absent}
        self.expected_sources = {}  # {path: the from: file it was read from}
        self.expected_end = None    # "waiting" or "exit N"
        self.header = []            # the lines before the first expect

    @property
    def snaps(self):
        return self.keys.count(MARKER)


def _strip_comment(text):
    m = re.search(r"(^|\s)#", text)
    return (text[:m.start()] if m else text).strip()


def _hex_bytes(text, where):
    digits = re.sub(r"\s+", "", text)
    if not re.fullmatch(r"([0-9A-Fa-f]{2})*", digits):
        raise FormatError("%s: not hex bytes" % where)
    return bytes.fromhex(digits)


def after_program(line):
    """The C: path of an `after` line's program, "\\CHILD.COM" -> "CHILD.COM";
    None when it is not named from the root."""
    name = dos_path(line.split()[0])
    if name.startswith("C:"):
        name = name[2:]
    return name[1:] if name.startswith("/") else None


def dos_path(name):
    """C: relative path as the runner takes it: upper case, '/' between."""
    return name.replace("\\", "/").upper()


def _blocks(lines):
    """(line number, top-level line, [(line number, indented line)])."""
    blocks = []
    for number, line in enumerate(lines, 1):
        stripped = line.strip()
        if not stripped or stripped.startswith("#"):
            continue
        if line[0].isspace():
            if not blocks:
                raise FormatError("line %d: indented line with nothing above it" % number)
            blocks[-1][2].append((number, line.strip()))
        else:
            blocks.append((number, line.rstrip("\r\n"), []))
    return blocks


def parse(path):
    s = Scenario(path)
    lines = s.path.read_text(encoding="utf-8").splitlines()
    first_expect = next((i for i, l in enumerate(lines) if l.startswith("expect")),
                        len(lines))
    s.header = lines[:first_expect]
    for number, line, body in _blocks(lines):
        where = "%s:%d" % (s.name, number)
        word, _, rest = line.partition(" ")
        if word == "keys":
            s.keys += parse_keys(rest, where)
            s.keys_text.append(rest)
            continue
        if word == "expect":
            _parse_expect(s, _strip_comment(rest), body, where)
            continue
        rest = _strip_comment(rest)
        if body and word != "file":
            raise FormatError("%s: %s takes no indented lines" % (where, word))
        if word == "program":
            if not re.fullmatch(r"[A-Z0-9_]{1,8}", rest):
                raise FormatError("%s: program is an upper-case 8-letter name" % where)
            s.program = rest
        elif word == "tail":
            s.tail = rest
        elif word == "display":
            if rest not in ("vga", "hercules"):
                raise FormatError("%s: display is vga or hercules" % where)
            s.display = rest
        elif word == "env":
            name, eq, value = rest.partition("=")
            if not eq or not name:
                raise FormatError("%s: env NAME=value" % where)
            s.env.append((name.upper(), value))
        elif word == "screen":
            if not rest.startswith("from:"):
                raise FormatError("%s: screen from:PATH" % where)
            s.screen = (s.path.parent / rest[5:].strip()).read_bytes()
            try:
                screen_dump.typed(s.screen)
            except ValueError as why:
                raise FormatError("%s: %s" % (where, why))
        elif word == "timeout":
            s.timeout_s = float(rest)
        elif word == "serial":
            if rest != "dummy":
                raise FormatError("%s: serial dummy" % where)
            s.serial = rest
        elif word == "host":
            if not host_words_ok(rest):
                raise FormatError("%s: host [1|2] [BAD] [Sdps BAUD], as HOSTSTUB.COM takes them"
                                  % where)
            s.host = rest
        elif word == "child":
            if not rest or " " in rest:
                raise FormatError("%s: child NAME.EXT, one C: path" % where)
            s.children.append(dos_path(rest))
        elif word == "after":
            if not rest:
                raise FormatError("%s: after COMMAND" % where)
            s.after.append(rest)
        elif word == "file":
            name, _, source = rest.partition(" ")
            source = " ".join([source] + [t for _, t in body])
            if source.startswith("hex:"):
                s.files[dos_path(name)] = _hex_bytes(source[4:], where)
            elif source.startswith("from:"):
                s.files[dos_path(name)] = (s.path.parent / source[5:].strip()).read_bytes()
            else:
                raise FormatError("%s: file NAME hex:... or from:PATH" % where)
        else:
            raise FormatError("%s: unknown line %r" % (where, word))
    if not s.program:
        raise FormatError("%s: no program line" % s.name)
    if s.host is not None and s.serial != "dummy":
        raise FormatError("%s: a host needs `serial dummy`: the sim's ports are those" % s.name)
    for line in s.after:
        if after_program(line) not in s.children:
            raise FormatError("%s: after %r: the sim runs only a `child` there, named from C:\\"
                              % (s.name, line))
    return s


def _parse_expect(s, rest, body, where):
    words = rest.split()
    if words[:1] == ["snap"] and len(words) == 2 and words[1].isdigit():
        screen = ExpectedScreen(int(words[1]))
        if screen.number in s.screens:
            raise FormatError("%s: snap %d twice" % (where, screen.number))
        _parse_screen(screen, body, where)
        s.screens[screen.number] = screen
    elif words[:1] == ["file"] and len(words) == 3 and words[2].startswith("from:"):
        source = words[2][5:]
        s.expected_files[dos_path(words[1])] = (s.path.parent / source).read_bytes()
        s.expected_sources[dos_path(words[1])] = source
    elif words[:1] == ["file"] and len(words) in (2, 3):
        if len(words) == 3 and words[2] != "absent":
            raise FormatError("%s: expect file NAME [absent | from:PATH]" % where)
        s.expected_files[dos_path(words[1])] = (
            None if len(words) == 3 else _hex_bytes(" ".join(t for _, t in body), where))
    elif words[:1] == ["end"] and (words[1:] == ["waiting"] or
                                   (len(words) == 3 and words[1] == "exit" and words[2].isdigit())):
        s.expected_end = " ".join(words[1:])
    else:
        raise FormatError("%s: expect snap N, expect file NAME, expect end ..." % where)


def _parse_screen(screen, body, where):
    covered = 0
    for number, line in body:
        at = "%s (line %d)" % (where, number)
        if line.startswith("|"):
            if len(line) != COLUMNS + 2 or not line.endswith("|"):
                raise FormatError("%s: a screen row is |80 characters|" % at)
            screen.text.append(line[1:-1])
        elif line.startswith("attr "):
            m = re.fullmatch(r"attr\s+(\d+)(?:-(\d+))?\s+(.*)", line)
            if not m:
                raise FormatError("%s: attr ROW[-ROW] RUNS" % at)
            first, last = int(m.group(1)), int(m.group(2) or m.group(1))
            if first != covered or last < first or last >= ROWS:
                raise FormatError("%s: attr rows must go on from row %d" % (at, covered))
            screen.attrs += [parse_runs(m.group(3), at)] * (last - first + 1)
            covered = last + 1
        elif line.startswith("cursor "):
            row, column = (int(v) for v in line.split()[1:3])
            screen.cursor = (row, column)
        else:
            raise FormatError("%s: unknown line in a screen block" % at)
    if len(screen.text) != ROWS or len(screen.attrs) != ROWS or screen.cursor is None:
        raise FormatError("%s: snap %d needs 25 rows, attributes for rows 0-24 and a cursor"
                          % (where, screen.number))

# ---- Writing the expect blocks (--update) --------------------------------------


def screen_block(number, screen):
    """The `expect snap` block for a screen_dump.Screen."""
    lines = ["expect snap %d" % number]
    lines += ["  |%s|" % row for row in screen.text]
    row = 0
    while row < ROWS:
        last = row
        while last + 1 < ROWS and screen.attrs[last + 1] == screen.attrs[row]:
            last += 1
        rows = "%d" % row if last == row else "%d-%d" % (row, last)
        lines.append("  attr %-6s %s" % (rows, attr_runs(screen.attrs[row])))
        row = last + 1
    lines.append("  cursor %d %d" % screen.cursor)
    return lines


def file_block(name, content, source=None, source_bytes=None):
    shown = name.replace("/", "\\")
    if source is not None and content == source_bytes:
        return ["expect file %s from:%s" % (shown, source)]
    if content is None:
        return ["expect file %s absent" % shown]
    lines = ["expect file %s" % shown]
    for at in range(0, len(content), 16):
        lines.append("  " + " ".join("%02X" % b for b in content[at:at + 16]))
    return lines


def rewrite(scenario, screens, files, end):
    """The .scn text with its expect blocks made from a run: screens
    [Screen], files {path: bytes or None}, end "waiting" or "exit N"."""
    header = list(scenario.header)
    while header and not header[-1].strip():
        header.pop()
    out = header + [""]
    for number, screen in enumerate(screens, 1):
        out += screen_block(number, screen)
    for name in sorted(files):
        source = scenario.expected_sources.get(name)
        out += file_block(name, files[name], source,
                          scenario.expected_files.get(name) if source else None)
    if end:
        out.append("expect end %s" % end)
    return "\n".join(out) + "\n"
