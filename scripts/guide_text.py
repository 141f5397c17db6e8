"""Turns the README's user's guide (everything above "# For developers")
into BRINDEXT.TXT for DOS: plain text in code page 437 with CR LF line
ends, no line longer than 79 columns, so that TYPE and MORE show it as it
is. Markup is dropped, paragraphs and list items are wrapped, tables are
laid out in columns that fit, and a picture becomes a one-line mention.
What concerns only Linux (the terminal, DOSBox, run.sh, the README) stands
between the marks SKIP and END_SKIP and is left out: the text is for DOS
users, and names no file that the release does not hold.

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
SKIPPED = re.compile(re.escape(SKIP) + r".*?" + re.escape(END_SKIP) + r"\n?", re.S)


def inline(text):
    text = IMAGE.sub(lambda m: "(Picture: %s.)" % m.group(1), text)
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = text.replace("\\|", "|")
    # Code spans keep their stars: emphasis is taken out around them.
    pieces = re.split(r"`([^`]*)`", text)
    for n in range(0, len(pieces), 2):
        plain = re.sub(r"\*\*([^*]+)\*\*", r"\1", pieces[n])
        pieces[n] = re.sub(r"(?<![\w*])\*([^*\s][^*]*)\*(?![\w*])", r"\1", plain)
    return "".join(pieces)


def wrap(text, first, rest, width=WIDTH):
    return textwrap.wrap(inline(text), width, initial_indent=first, subsequent_indent=rest,
                         break_on_hyphens=False, break_long_words=True) or [first.rstrip()]


def table(rows):
    cells = [[inline(c.strip()) for c in re.split(r"(?<!\\)\|", row.strip().strip("|"))] for row in rows]
    cells = [r for r in cells if not all(set(c) <= set("-: ") for c in r)]
    count = max(len(r) for r in cells)
    cells = [r + [""] * (count - len(r)) for r in cells]
    widths = [max(len(r[i]) for r in cells) for i in range(count)]
    while sum(widths) + 2 * (count - 1) > WIDTH - 2:
        widest = widths.index(max(widths))
        widths[widest] -= 1
    lines = []
    for n, row in enumerate(cells):
        parts = [textwrap.wrap(c, w, break_on_hyphens=False) or [""] for c, w in zip(row, widths)]
        for k in range(max(len(p) for p in parts)):
            line = "  ".join((p[k] if k < len(p) else "").ljust(w) for p, w in zip(parts, widths))
            lines.append(("  " + line).rstrip())
        if n == 0:
            lines.append("  " + "  ".join("-" * w for w in widths))
    return lines


def convert(markdown):
    guide = markdown.split("\n" + END_OF_GUIDE, 1)[0]
    if guide.count(SKIP) != guide.count(END_SKIP):
        raise ValueError("guide_text: %d marks %r, %d %r" % (guide.count(SKIP), SKIP, guide.count(END_SKIP), END_SKIP))
    source = SKIPPED.sub("", guide).rstrip().rstrip("-").rstrip().split("\n")
    out = []
    i = 0
    listing = ""  # the kind of list ("-" or a digit) that the last block was an item of

    def block(lines):
        if out and out[-1] != "":
            out.append("")
        out.extend(lines)

    while i < len(source):
        line = source[i]
        if not line.strip():
            i += 1
            continue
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
            pictures = []
            while i < len(source) and source[i].startswith(" " * len(marker)):
                part = source[i].strip()
                (pictures if IMAGE.fullmatch(part) else text).append(part)
                i += 1
                if i < len(source) and not source[i].strip() and i + 1 < len(source) \
                        and source[i + 1].startswith(" " * len(marker)):
                    i += 1
            lines = wrap(" ".join(text), "  " + marker, "  " + " " * len(marker))
            for p in pictures:
                lines += [""] + wrap(p, "  " + " " * len(marker), "  " + " " * len(marker))
            if listing != marker[0]:
                block(lines)
            else:
                out.extend(lines)  # the items of one list stand together
            listing = marker[0] if not pictures else ""
            continue
        text = []
        while i < len(source) and source[i].strip() and not source[i].startswith(("#", "|", "    ")):
            text.append(source[i].strip())
            i += 1
        block(wrap(" ".join(text), "", ""))
    return out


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
