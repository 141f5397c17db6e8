"""Fails when the resident core of a DOS program refers to anything above
the core's end: a call, a jump, a read or an address of code or data that
a driver may overwrite. Reads the relocations that the link kept
(--emit-relocs) in the .core section and the values they resolved to:
the core's code and its data, with the records of platform::core_routine,
which hold the address of each routine that code above the core hands to
it; so a record must lie in the core too. tests/core_check shows each
kind refused.

    python3 check_core.py PROGRAM.elf PROGRAM.COM
"""

import os
import subprocess
import sys

# Linker symbols that the core uses as numbers (sizes, bounds), not places.
NUMBERS = {"__core_paragraphs", "__resident_paragraphs", "__bss_end", "__core_stack_top"}
# Relocation type: (bytes, PC-relative).
TYPES = {"R_386_8": (1, False), "R_386_16": (2, False), "R_386_32": (4, False),
         "R_386_PC8": (1, True), "R_386_PC16": (2, True), "R_386_PC32": (4, True)}
ORIGIN = 0x100


def symbols(elf):
    out = subprocess.run(["nm", "-n", elf], capture_output=True, text=True, check=True).stdout
    table = []
    for line in out.splitlines():
        words = line.split()
        if len(words) == 3 and words[1] not in "aA":  # places, not numbers
            table.append((int(words[0], 16), words[2]))
    return table


def named_at(table, address, otherwise="?"):
    """The symbol that `address` lies in: the last one at or below it."""
    below = [(v, n) for v, n in table if v <= address]
    return max(below)[1] if below else otherwise


def relocations(elf):
    out = subprocess.run(["readelf", "-rW", elf], capture_output=True, text=True, check=True).stdout
    inside = False
    for line in out.splitlines():
        if line.startswith("Relocation section"):
            inside = "'.rel.core'" in line
            continue
        words = line.split()
        if inside and len(words) >= 3 and words[2] in TYPES:
            yield int(words[0], 16), words[2], words[4] if len(words) > 4 else ""


def main(elf, com):
    table = symbols(elf)
    named = {name: value for value, name in table}
    core_end, entry_end = named["__core_end"], named["__entry_end"]
    image = open(com, "rb").read()
    problems = ["%s at %04Xh lies above the core's end %04Xh: the core reads it" % (n, v, core_end)
                for v, n in table if "CoreRoutineRecord" in n and v >= core_end]
    for offset, kind, name in relocations(elf):
        if offset < entry_end or name in NUMBERS:
            continue  # the jump to the start-up runs before the core matters
        size, relative = TYPES[kind]
        field = image[offset - ORIGIN:offset - ORIGIN + size]
        value = int.from_bytes(field, "little", signed=relative)
        target = (offset + size + value) & 0xFFFF if relative else value & 0xFFFF
        if target >= core_end:
            problems.append("%s at %04Xh refers to %04Xh (%s), above the core's end %04Xh"
                            % (named_at(table, offset), offset, target,
                               named_at(table, target, name or "?"), core_end))
    for p in problems:
        print("core check: " + p)
    if problems:
        os.remove(com)  # so that the next build links again
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
