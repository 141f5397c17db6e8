"""The figures that README.md quotes about the built program, checked
against the build so that they cannot go stale. Each check fails with the
words to write.

    python3 tests/lib/readme_figures.py BUILD_DIR     the build's own figures
    check_cost(world, measured)                       a world's resident cost

The build's figures: the memory BRINDEXT.COM needs (its block, from the
PSP to the end of .bss) and its size, in whole KiB as the guide gives them
(they change only when a size crosses a KiB, so the growth of an ordinary
change does not touch them), the resident core's
paragraphs and bytes and the core's stack, from the link's symbols. The
resident cost per world is measured by
tests/world_scenarios/resident_cost_scenarios.py, which calls check_cost.
"""

import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import built  # noqa: E402

TOP = Path(__file__).resolve().parents[2]
README = TOP / "README.md"
# A world's name as the README's sentence on the resident cost gives it.
WORLDS = {"dosbox": "bytes in DOSBox 0.74", "dosboxx": "bytes in DOSBox-X", "freedos": "bytes on FreeDOS"}


def number(value):
    return "{:,}".format(value)


def quoted(pattern, text):
    """The number that `pattern`'s group finds in the README, or None."""
    found = re.search(pattern, text)
    return int(found.group(1).replace(",", "")) if found else None


def mismatch(what, pattern, text, value, shown):
    """None when the README quotes `value`; else what to write."""
    said = quoted(pattern, text)
    if said == value:
        return None
    if said is None:
        return "README.md no longer quotes %s (looked for /%s/); it is %s" % (what, pattern, shown)
    return "README.md quotes %s as %s; the build's is %s: write %s" % (
        what, number(said), number(value), shown)


def check_cost(world, measured):
    """None when the README quotes `measured` bytes for the world's cost."""
    text = README.read_text(encoding="utf-8")
    label = WORLDS[world]
    return mismatch("the resident cost " + label.replace("bytes ", ""), r"([\d,]+) " + re.escape(label),
                    text, measured, "%s %s" % (number(measured), label))


def check_build(build):
    text = README.read_text(encoding="utf-8")
    sym = built.linked_symbols(build)
    size = (Path(build) / "BRINDEXT.COM").stat().st_size
    kib = -(-size // 1024)
    memory_kib = -(-sym["__resident_paragraphs"] * 16 // 1024)
    core = sym["__core_paragraphs"]
    stack = sym["__core_stack_top"] - sym["__core_stack_bottom"]
    checks = [
        ("the memory BRINDEXT.COM needs", r"- ([\d,]+) KB of free memory", memory_kib,
         "- %d KB of free memory (it takes %s bytes)" % (memory_kib, number(sym["__resident_paragraphs"] * 16))),
        ("BRINDEXT.COM's disk", r"([\d,]+) KB of disk for `BRINDEXT.COM`", kib,
         "%d KB of disk for `BRINDEXT.COM` (it is %s bytes)" % (kib, number(size))),
        ("the core's paragraphs", r"resident ([\d,]+) paragraphs", core,
         "resident %d paragraphs (%s bytes)" % (core, number(core * 16))),
        ("the core's bytes", r"resident [\d,]+ paragraphs \(([\d,]+) bytes\)", core * 16,
         "resident %d paragraphs (%s bytes)" % (core, number(core * 16))),
        ("the core's stack", r"a ([\d,]+)-byte stack\)", stack, "a %d-byte stack)" % stack),
    ]
    problems = [p for p in (mismatch(w, pattern, text, v, shown) for w, pattern, v, shown in checks) if p]
    for p in problems:
        print("readme figures: " + p)
    if not problems:
        print("readme figures: BRINDEXT.COM %s bytes (%d KB), core %d paragraphs, its stack %d bytes"
              % (number(size), kib, core, stack))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(check_build(sys.argv[1]))
