"""A text-screen dump as KEYFEED.COM and the sim write it: 80x25 cells of
(character, attribute) from the text buffer, then the cursor word of
0040:0050 (column byte, row byte); 4,002 bytes.

    s = screen_dump.read(path)       # or screen_dump.Screen(data)
    s.text[row]      # 80 characters as a display shows them (code page 437)
    s.attrs[row]     # 80 attribute bytes
    s.chars[row]     # 80 character bytes, as stored
    s.cursor         # (row, column)
"""

from pathlib import Path

ROWS = 25
COLUMNS = 80
SIZE = ROWS * COLUMNS * 2 + 2

# Python's cp437 codec gives control characters for 00h-1Fh and 7Fh; a
# display shows these glyphs.
_LOW_GLYPHS = (" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼")
GLYPHS = [bytes([b]).decode("cp437") for b in range(256)]
for _b, _g in enumerate(_LOW_GLYPHS):
    GLYPHS[_b] = _g
GLYPHS[0x7F] = "⌂"


def glyphs(data):
    """The characters a display shows for these bytes."""
    return "".join(GLYPHS[b] for b in data)


class Screen:
    def __init__(self, data):
        data = bytes(data)
        if len(data) != SIZE:
            raise ValueError("a screen dump has %d bytes, not %d" % (SIZE, len(data)))
        self.data = data
        self.chars = []
        self.attrs = []
        for row in range(ROWS):
            cells = data[row * COLUMNS * 2:(row + 1) * COLUMNS * 2]
            self.chars.append(cells[0::2])
            self.attrs.append(cells[1::2])
        self.text = [glyphs(c) for c in self.chars]
        self.cursor = (data[SIZE - 1], data[SIZE - 2])

    def __eq__(self, other):
        return isinstance(other, Screen) and self.data == other.data

    def __repr__(self):
        return "<Screen %r... cursor %r>" % (self.text[0][:20], self.cursor)


def read(path):
    return Screen(Path(path).read_bytes())


def typed(text):
    """The dump of a blank screen (20h/07h, cursor at 0,0) after TYPE shows
    `text`: printable ASCII and CR LF; a full line wraps and row 25 scrolls."""
    cells = bytearray(b"\x20\x07" * (ROWS * COLUMNS))
    row = column = 0

    def new_line(row):
        if row < ROWS - 1:
            return row + 1
        del cells[:COLUMNS * 2]
        cells.extend(b"\x20\x07" * COLUMNS)
        return row
    for b in bytes(text):
        if b == 0x0D:
            column = 0
        elif b == 0x0A:
            row = new_line(row)
        elif 0x20 <= b < 0x7F:
            cells[(row * COLUMNS + column) * 2] = b
            column += 1
            if column == COLUMNS:
                column, row = 0, new_line(row)
        else:
            raise ValueError("TYPE text holds byte %02Xh: only printable ASCII, CR and LF" % b)
    return bytes(cells) + bytes([column, row])
