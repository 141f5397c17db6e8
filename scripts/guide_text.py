"""Turns the README's user's guide (everything above "# For developers")
into BRINDEXT.TXT for DOS: plain text in code page 437 with CR LF line
ends, no line longer than 79 columns, so that TYPE and MORE show it as it
is. Markup is dropped and paragraphs and list items are wrapped; code
never breaks across lines, and code that prose could swallow (one with a
blank, one at its edges or ending in a stop, one of marks alone) stands in
double quotes, so that its blanks show. A table whose columns fit is laid
out in them; any other becomes a list, a row an item. Pictures are left
out: the release holds none. What concerns only Linux (the terminal,
DOSBox, run.sh, the README) stands between the marks SKIP and END_SKIP,
which may also mark words inside a paragraph, and is left out: the text is
for DOS users, and names no file that the release does not hold.

    python3 scripts/guide_text.py README.md BRINDEXT.TXT
"""

import re
import sys
import textwrap
from pathlib import Path

WIDTH = 79
END_OF_GUIDE = "# For developers"
# Characters of the README that code page 437 lacks.
PLAIN = {"\u00d7": "x", "\u2014": "-", "\u2013": "-", "\u2019": "'", "\u201c": '"', "\u201d": '"',
         "\u2026": "..."}
IMAGE = re.compile(r"!\[([^\]]*)\]\(([^)]*)\)")
SKIP, END_SKIP = "<!-- not in BRINDEXT.TXT -->", "<!-- end of not in BRINDEXT.TXT -->"
# Marks that begin a line take the end of the last line with them; marks
# inside a paragraph leave it as it was.
SKIPPED = re.compile(r"(^)?" + re.escape(SKIP) + r".*?" + re.escape(END_SKIP) + r"(?(1)\n?)", re.S | re.M)
# Stands for a blank inside code while text is wrapped, so that the code
# stays on one line; a blank again in the lines convert() gives.
KEPT_BLANK = "\ue000"


def code(text):
    """A code span as plain text: quoted where prose could swallow it."""
    if " " in text or text[:1] == "(" or text[-1:] in ".,:;" or not re.search(r"[A-Za-z0-9]", text):
        text = '"%s"' % text
    return text.replace(" ", KEPT_BLANK)


def inline(text):
    text = IMAGE.sub("", text)
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    # Code spans keep their stars: emphasis is taken out around them.
    pieces = re.split(r"`([^`]*)`", text)
    for n in range(0, len(pieces), 2):
        plain = re.sub(r"\*\*([^*]+)\*\*", r"\1", pieces[n])
        pieces[n] = re.sub(r"(?<![\w*])\*([^*\s][^*]*)\*(?![\w*])", r"\1", plain)
    for n in range(1, len(pieces), 2):
        pieces[n] = code(pieces[n])
    return "".join(pieces).replace("\\|", "|")


def wrap(text, first, rest):
    return wrap_plain(inline(text), first, rest)


def table(rows):
    cells = [[inline(c.strip()) for c in re.split(r"(?<!\\)\|", row.strip().strip("|"))] for row in rows]
    cells = [r for r in cells if not all(set(c) <= set("-: ") for c in r)]
    count = max(len(r) for r in cells)
    cells = [r + [""] * (count - len(r)) for r in cells]
    widths = [max(len(r[i]) for r in cells) for i in range(count)]
    if sum(widths) + 2 * (count - 1) > WIDTH - 2:
        return table_as_list(cells)
    lines = []
    for n, row in enumerate(cells):
        lines.append(("  " + "  ".join(c.ljust(w) for c, w in zip(row, widths))).rstrip())
        if n == 0:
            lines.append("  " + "  ".join("-" * w for w in widths))
    return lines


def table_as_list(cells):
    """A table too wide for its columns: a row is an item, its first cell
    first; of two columns, the second follows it; of more, each further
    cell stands on a line of its own after its column's heading."""
    heading, rows = cells[0], cells[1:]
    lines = []
    for row in rows:
        if len(row) == 2:
            lines += wrap_plain("%s: %s" % (row[0], row[1]), "  - ", "    ")
            continue
        if lines:
            lines.append("")
        lines += wrap_plain(row[0], "  - ", "    ")
        for name, cell in zip(heading[1:], row[1:]):
            if cell:
                lines += wrap_plain("%s: %s" % (name, cell), "    ", "      ")
    return lines


def wrap_plain(text, first, rest):
    """wrap() for text that inline() has already made plain."""
    return textwrap.wrap(text, WIDTH, initial_indent=first, subsequent_indent=rest,
                         break_on_hyphens=False, break_long_words=True) or [first.rstrip()]


def convert(markdown):
    guide = markdown.split("\n" + END_OF_GUIDE, 1)[0]
    if guide.count(SKIP) != guide.count(END_SKIP):
        raise ValueError("guide_text: %d marks %r, %d %r" % (guide.count(SKIP), SKIP, guide.count(END_SKIP), END_SKIP))
    source = []
    for line in SKIPPED.sub("", guide).rstrip().rstrip("-").rstrip().split("\n"):
        # A picture's line goes, and with it the blank line it stood after.
        if not IMAGE.fullmatch(line.strip()) and (line.strip() or source and source[-1].strip()):
            source.append(line)
    out = []
    i = 0
    listing = ""  # the kind of list ("-" or a digit) that the last block was an item of
    apart = False  # a blank line came before this one

    def block(lines):
        if out and out[-1] != "":
            out.append("")
        out.extend(lines)

    while i < len(source):
        line = source[i]
        if not line.strip():
            apart = True
            i += 1
            continue
        after_blank, apart = apart, False
        if not re.match(r"^(- |\d+\. )", line):
            listing = ""
        if line.startswith("#"):
            level = len(line) - len(line.lstrip("#"))
            title = inline(line.lstrip("#").strip())
            if level <= 2:
                title = title.upper()
            block([title, ("=" if level <= 2 else "-") * len(title)])
            i += 1
            continue
        if line.startswith("    "):
            lines = []
            while i < len(source) and (source[i].startswith("    ") or not source[i].strip()):
                lines.append(source[i].rstrip())
                i += 1
            while lines and not lines[-1]:
                lines.pop()
            block(lines)
            continue
        if line.startswith("|"):
            rows = []
            while i < len(source) and source[i].startswith("|"):
                rows.append(source[i])
                i += 1
            block(table(rows))
            continue
        item = re.match(r"^(- |\d+\. )", line)
        if item:
            marker = item.group(1)
            text = [line[len(marker):]]
            i += 1
            while i < len(source) and source[i].startswith(" " * len(marker)):
                text.append(source[i].strip())
                i += 1
                if i < len(source) and not source[i].strip() and i + 1 < len(source) \
                        and source[i + 1].startswith(" " * len(marker)):
                    i += 1
            lines = wrap(" ".join(text), "  " + marker, "  " + " " * len(marker))
            if listing != marker[0] or after_blank:
                block(lines)
            else:
                out.extend(lines)  # the items of a tight list stand together
            listing = marker[0]
            continue
        text = []
        while i < len(source) and source[i].strip() and not source[i].startswith(("#", "|", "    ")):
            text.append(source[i].strip())
            i += 1
        block(wrap(" ".join(text), "", ""))
    return [line.replace(KEPT_BLANK, " ") for line in out]


def encode(lines):
    text = "\r\n".join(lines) + "\r\n"
    for wide, narrow in PLAIN.items():
        text = text.replace(wide, narrow)
    return text.encode("cp437")


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    lines = convert(Path(argv[1]).read_text(encoding="utf-8"))
    long = [n + 1 for n, line in enumerate(lines) if len(line) > WIDTH]
    if long:
        print("guide_text: lines longer than %d columns: %s" % (WIDTH, long), file=sys.stderr)
        return 1
    Path(argv[2]).write_bytes(encode(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
