"""Draws the README's pictures of the program's screens, docs/pictures/*.png,
from the screens that the scenarios hold (and DOSBox dumps; a real
transfer's, docs/pictures/real_upload.bin, from its scenario): code page 437
in the 8x16 console font of Debian's console-data, in VGA text mode's 9-dot
cells and 16 colours.

    python3 scripts/pictures.py            write every picture
    python3 scripts/pictures.py --check    only say whether each picture was
                                           drawn from its scenario's screen

Each PNG keeps, in a tEXt chunk, the SHA-256 of the screen it was drawn
from (characters, attributes, cursor) and of how it was drawn; --check
compares that with the scenario as it is now, so a changed screen fails
until the pictures are drawn again. The blink bit is drawn as a VGA shows
it with blinking on (DOSBox's default) in the phase where the text is lit:
the background loses its intensity bit. The cursor is drawn (the VGA's
underline, scan lines 13 and 14) only where the table says that it shows.
"""

import gzip
import hashlib
import struct
import sys
import zlib
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(TOP / "tests" / "lib"))
import scenario_file  # noqa: E402
import screen_dump  # noqa: E402

SCENARIOS = TOP / "tests" / "scenarios"
PICTURES = TOP / "docs" / "pictures"
FONT = Path("/usr/share/consolefonts/default8x16.psf.gz")

# (picture, scenario, snap, the cursor shows, what it shows)
TABLE = [
    ("setup_menu", "pictures_setup.scn", 2, False, "setup mode's menu of the 15 slots"),
    ("setup_form", "pictures_setup.scn", 1, True, "a protocol's form, filled in"),
    ("transfer_menu", "pictures_upload.scn", 1, False,
     "BRINDEXT /U: the protocol menu over a communications screen"),
    ("file_prompt", "pictures_upload.scn", 2, True, "the prompt for the file to send"),
    ("picker", "pictures_upload.scn", 3, False, "the picker of the files a pattern matches"),
    ("error_box", "pictures_upload.scn", 4, False, "the DOS error box: no such driver"),
    ("overwrite_warning", "pictures_download.scn", 1, False,
     "BRINDEXT /D: the warning before a file is overwritten"),
    ("monochrome", "setup_mono_option.scn", 1, False, "the menu in the monochrome colours (/B)"),
    ("save_failed", "setup_save_refused.scn", 1, False, "setup mode: the table could not be saved"),
    ("setup_preview", "setup_preview.scn", 2, False,
     "setup mode: F3's preview of a slot's command lines, one too long for DOS"),
    # A real transfer has no .scn: real_transfer_scenarios.py holds DOSBox's
    # screen to this dump.
    ("real_upload", "real_upload.bin", 1, False,
     "the demo's slot D: XMDRV has sent two files to Linux through BRINDEXT /U"),
]

PALETTE = bytes.fromhex(
    "000000 0000AA 00AA00 00AAAA AA0000 AA00AA AA5500 AAAAAA"
    " 555555 5555FF 55FF55 55FFFF FF5555 FF55FF FFFF55 FFFFFF".replace(" ", ""))
CELL_W, CELL_H = 9, 16
CURSOR_LINES = (13, 14)
KEYWORD = b"Brindext-Screen"
BYTE_OF_GLYPH = {g: b for b, g in reversed(list(enumerate(screen_dump.GLYPHS)))}


def screen_bytes(expected):
    """The 4,002 bytes of a dump from a scenario's expected screen."""
    out = bytearray()
    for text, attrs in zip(expected.text, expected.attrs):
        for glyph, attr in zip(text, attrs):
            out += bytes([BYTE_OF_GLYPH[glyph], attr])
    row, column = expected.cursor
    return bytes(out + bytes([column, row]))


def digest(dump, cursor_shown):
    return hashlib.sha256(dump + (b"cursor" if cursor_shown else b"no cursor")).hexdigest()


def load_font():
    if not FONT.is_file():
        sys.exit("no %s: scripts/install_deps.sh installs console-data" % FONT)
    data = gzip.decompress(FONT.read_bytes())
    if data[:2] != b"\x36\x04" or data[3] != CELL_H:
        sys.exit("%s is not a PSF1 font of 8x16 glyphs" % FONT)
    return [data[4 + 16 * g:4 + 16 * (g + 1)] for g in range(256)]


def cell_pixels(font, character, attribute):
    """16 rows of 9 palette indexes: the 9th column repeats the 8th for the
    line-drawing characters C0h-DFh, as the VGA does."""
    fore, back = attribute & 0x0F, (attribute >> 4) & 0x07
    rows = []
    for bits in font[character]:
        row = bytearray(fore if bits & (0x80 >> x) else back for x in range(8))
        row.append(row[7] if 0xC0 <= character <= 0xDF else back)
        rows.append(row)
    return rows


def render(font, dump, cursor_shown):
    """The picture's rows of palette indexes."""
    lines = [bytearray() for _ in range(scenario_file.ROWS * CELL_H)]
    for row in range(scenario_file.ROWS):
        for column in range(scenario_file.COLUMNS):
            at = (row * scenario_file.COLUMNS + column) * 2
            for y, pixels in enumerate(cell_pixels(font, dump[at], dump[at + 1])):
                lines[row * CELL_H + y] += pixels
    column, row = dump[-2], dump[-1]
    if cursor_shown and row < scenario_file.ROWS and column < scenario_file.COLUMNS:
        fore = dump[(row * scenario_file.COLUMNS + column) * 2 + 1] & 0x0F
        for y in CURSOR_LINES:
            x = column * CELL_W
            lines[row * CELL_H + y][x:x + CELL_W] = bytes([fore]) * CELL_W
    return lines


def chunk(kind, body):
    return (struct.pack(">I", len(body)) + kind + body +
            struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))


def png(lines, text):
    """An 8-bit palette PNG of these rows, with one tEXt chunk."""
    header = struct.pack(">IIBBBBB", len(lines[0]), len(lines), 8, 3, 0, 0, 0)
    raw = b"".join(b"\x00" + bytes(line) for line in lines)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"PLTE", PALETTE) +
            chunk(b"tEXt", KEYWORD + b"\x00" + text.encode("latin-1")) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def stored_text(data):
    """The picture's own tEXt under KEYWORD, or None."""
    at = 8
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"tEXt" and body.startswith(KEYWORD + b"\x00"):
            return body[len(KEYWORD) + 1:].decode("latin-1")
        at += 12 + length
    return None


def label(scenario, snap, sha):
    return "%s snap %d sha256 %s" % (scenario, snap, sha)


def sources():
    """(picture path, the dump, the cursor shows, the tEXt it must hold)."""
    parsed = {}
    for name, scenario, snap, cursor_shown, _ in TABLE:
        if scenario.endswith(".bin"):
            dump = (PICTURES / scenario).read_bytes()
            yield (PICTURES / (name + ".png"), dump, cursor_shown,
                   label(scenario, snap, digest(dump, cursor_shown)))
            continue
        if scenario not in parsed:
            parsed[scenario] = scenario_file.parse(SCENARIOS / scenario)
        expected = parsed[scenario].screens.get(snap)
        if expected is None:
            sys.exit("%s has no snap %d" % (scenario, snap))
        dump = screen_bytes(expected)
        yield (PICTURES / (name + ".png"), dump, cursor_shown,
               label(scenario, snap, digest(dump, cursor_shown)))


def check():
    problems = []
    for path, _, _, text in sources():
        have = stored_text(path.read_bytes()) if path.is_file() else None
        if have is None:
            problems.append("%s: missing or not drawn by this script" % path.name)
        elif have != text:
            problems.append("%s: drawn from another screen than %s"
                            % (path.name, text.split(" sha256")[0]))
    known = {name + ".png" for name, *_ in TABLE}
    problems += ["%s: in no row of the table" % p.name
                 for p in sorted(PICTURES.glob("*.png")) if p.name not in known]
    for line in problems:
        print("FAIL: " + line)
    if problems:
        print("draw them again: python3 scripts/pictures.py")
        return 1
    print("ok: %d pictures match their scenarios' screens" % len(TABLE))
    return 0


def write():
    font = load_font()
    PICTURES.mkdir(parents=True, exist_ok=True)
    for path, dump, cursor_shown, text in sources():
        path.write_bytes(png(render(font, dump, cursor_shown), text))
        print("wrote %s" % path.relative_to(TOP))
    return 0


if __name__ == "__main__":
    sys.exit(check() if sys.argv[1:] == ["--check"] else write())
