"""BRINDEXT.COM in transfer mode without a resident host ends at once with
exit code 0, with and without a configuration file, and leaves C: untouched.
(Setup mode waits for keys: its scenarios are screen scenarios.)

Short of memory (LOADFIX -N below it): DOS loads the .COM into any block
that holds its file, smaller than the program's image, .bss and stack; in
such a block it ends with exit code 3 before writing anything, the screen
as it was; in a block just above its need it runs as usual.

    python3 tests/dosbox/startup_scenarios.py BUILD_DIR [--world dosbox|dosboxx]
"""

import math
import struct
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import dosbox_run  # noqa: E402
import config_images  # noqa: E402
import screen_dump  # noqa: E402
from resident_cost_scenarios import resident_paragraphs  # noqa: E402

TAILS = ["/U", "/D", "/U /B", "/D/B"]
# PEEK.COM asks INT 16h whether a key waits, so that KEYFEED dumps the
# screen: mov ah,01h / int 16h / mov ax,4C00h / int 21h
PEEK = bytes.fromhex("b401cd16b8004ccd21")
SNAP_ONLY = struct.pack("<H", 0xFFFF)
BLANK_SCREEN = screen_dump.Screen(b"\x20\x07" * 2000 + b"\x00\x00")


def cases(program):
    for with_config in (False, True):
        for tail in TAILS:
            files = {"BRINDEXT.COM": program}
            if with_config:
                files["BRINDEXT.DAT"] = config_images.defaults()
            name = "BRINDEXT.COM %s, %s" % (
                tail or "(no tail)",
                "valid BRINDEXT.DAT" if with_config else "no BRINDEXT.DAT")
            command = ("BRINDEXT.COM " + tail).strip()
            yield name, (lambda command=command, files=files: check(command, files))


def check(command, files):
    r = dosbox_run.run([command], files=files, timeout_s=20)
    why = r.problem()
    if not why and r.exit_codes != [0]:
        why = "exit code %s, want 0" % r.exit_codes[0]
    if not why and r.changes():
        why = "C: changed: " + ", ".join("%s %s" % c for c in r.changes())
    return why, r


def short_memory_cases(build):
    """Blocks from the smallest that holds the file to the largest below the
    need (exit code 3), and the first whole KiB above it (a normal run)."""
    need = resident_paragraphs(build)
    smallest = math.ceil(((build / "BRINDEXT.COM").stat().st_size + 256) / 1024)
    options = dict(files={n: build / n for n in ("BRINDEXT.COM", "KEYFEED.COM")},
                   runner_files={"KEYS.BIN": SNAP_ONLY, "BLANK.COM": dosbox_run.BLANK,
                                 "PEEK.COM": PEEK}, timeout_s=20)
    free = dosbox_run.measure_free(["Y:\\BLANK.COM", "KEYFEED.COM Y:\\KEYS.BIN Y:\\SNAP"],
                                   **options)
    for kib in [smallest] + list(range(30, math.ceil(need / 64) + 1)):
        name = "BRINDEXT.COM /U in a block of %d KiB: exit code 3 below its need of %d " \
               "paragraphs, else 0; the screen as it was" % (kib, need)
        yield name, (lambda kib=kib: short_memory(free, kib, need, options))


def short_memory(free, kib, need, options):
    r, block = dosbox_run.run_with_free(free, kib, "BRINDEXT.COM /U", ["Y:\\PEEK.COM"],
                                        **options)
    if r.problem():
        return r.problem(), r
    if block is None or not kib * 64 <= block < (kib + 1) * 64:
        return "the block was %s paragraphs, want %d KiB" % (block, kib), r
    code = r.exit_codes[-2]
    want = 3 if block < need else 0
    if code != want:
        return "exit code %s in %d paragraphs, want %d" % (code, block, want), r
    if r.changes():
        return "C: changed: " + ", ".join("%s %s" % c for c in r.changes()), r
    dump = r.runner_dir / "SNAP0001.BIN"
    if not dump.exists():
        return "no screen dump after the run", r
    if screen_dump.read(dump) != BLANK_SCREEN:
        return "the screen changed: first row %r" % screen_dump.read(dump).text[0], r
    print("%s: %d KiB: block %d paragraphs, exit code %d" % (
        dosbox_run.default_world, kib, block, code))
    return None, r


if __name__ == "__main__":
    build = dosbox_run.program_dir(sys.argv, ["BRINDEXT.COM", "BRINDEXT.COM.elf", "KEYFEED.COM"])
    sys.exit(dosbox_run.run_cases(list(cases(build / "BRINDEXT.COM"))
                                  + list(short_memory_cases(build))))
