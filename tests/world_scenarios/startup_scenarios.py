"""BRINDEXT.COM in transfer mode without a resident host says so in one line
on standard output and ends with exit code 1; with /? anywhere it prints its
usage there and ends with 0. Both with and without a configuration file,
and C: left untouched. In DOSBox 0.74 and FreeDOS the output is redirected
to a file off C:; DOSBox-X's WebAssembly build now and then aborts when a program
with redirected output ends, so there it is read from the console's copy
in the log. On an 8086 or a 286 (DOSBox-X's cputype; QEMU has none older
than a 486) the program says it needs a 386 and ends with 4.
With HOSTSTUB.COM resident at a speed BRINDEXT does not know, /U names the
port and the divisor, with exit code 1.
(Setup mode waits for keys: its scenarios are screen scenarios.)

Short of memory (LOADFIX -N below it, TAKEMEM.COM in FreeDOS): DOS loads the .COM into any block
that holds its file, smaller than the program's image, .bss and stack; in
such a block it ends with exit code 3 before writing anything, the screen
as it was; in a block just above its need it runs as usual (code 1, as no
host is resident).

    python3 tests/world_scenarios/startup_scenarios.py BUILD_DIR [--world dosbox|dosboxx]
"""

import math
import struct
import sys
from pathlib import Path

sys.path[:0] = [str(Path(__file__).resolve().parents[1] / d) for d in ("worlds", "lib")]
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts"))
import built  # noqa: E402
import config_images  # noqa: E402
import dos_run  # noqa: E402
import free_memory  # noqa: E402
import harness  # noqa: E402
import release  # noqa: E402
import screen_dump  # noqa: E402

NO_HOST_LINE = b"BRINDEXT: the communications program is not loaded.\r\n"
USAGE = object()  # the usage's first words, which name the build's version
# The tail, its exit code, and what standard output must start with.
TAILS = [("/U", 1, NO_HOST_LINE), ("/D", 1, NO_HOST_LINE), ("/U /B", 1, NO_HOST_LINE),
         ("/D/B", 1, NO_HOST_LINE), ("/?", 0, USAGE), ("/D /?", 0, USAGE)]
# HOSTSTUB's words, and the line BRINDEXT /U prints: divisors in no row.
UNKNOWN_SPEEDS = [("2 S8N1 14400", b"BRINDEXT: COM2 runs at a speed BRINDEXT does not know (divisor 8).\r\n"),
                  ("1 S7E1 50", b"BRINDEXT: COM1 runs at a speed BRINDEXT does not know (divisor 2304).\r\n")]
# PEEK.COM asks INT 16h whether a key waits, so that KEYFEED dumps the
# screen.
SNAP_ONLY = struct.pack("<H", 0xFFFF)
BLANK_SCREEN = screen_dump.Screen(b"\x20\x07" * 2000 + b"\x00\x00")


def cases(program):
    usage = b"BRINDEXT %s: external file-transfer protocols" % release.build_version(program.parent).encode()
    for with_config in (False, True):
        for tail, code, output in TAILS:
            output = usage if output is USAGE else output
            files = {"BRINDEXT.COM": program}
            if with_config:
                files["BRINDEXT.DAT"] = config_images.defaults()
            name = "BRINDEXT.COM %s, %s: exit code %d" % (
                tail, "valid BRINDEXT.DAT" if with_config else "no BRINDEXT.DAT", code)
            yield name, (lambda tail=tail, files=files, code=code, output=output:
                         check(tail, files, code, output))
    for cpu in ("8086", "286"):
        yield "BRINDEXT.COM /? on an %s: exit code 4" % cpu, \
            (lambda cpu=cpu: old_processor(program, cpu))
    files = {"BRINDEXT.COM": program, "HOSTSTUB.COM": program.parent / "HOSTSTUB.COM"}
    for words, line in UNKNOWN_SPEEDS:
        yield "BRINDEXT.COM /U, host %s: exit code 1, the port and divisor named" % words, \
            (lambda words=words, line=line: check("/U", files, 1, line, settings=dos_run.SERIAL_PORTS,
                                                  before=["HOSTSTUB.COM " + words]))


def check(tail, files, code, output, settings=None, before=()):
    """BRINDEXT.COM with `tail`, after the `before` commands (each ending with
    exit code 0): its exit code, C: unchanged, and what standard output
    starts with (all of it for the no-host line)."""
    # DOSBox-X's shell does not redirect a program's output to a file.
    redirected = dos_run.default_world != "dosboxx"
    command = "BRINDEXT.COM " + tail + (" >Y:\\OUT.TXT" if redirected else "")
    r = dos_run.run(list(before) + [command], files=files, timeout_s=20, settings=settings)
    why = r.problem()
    if not why and r.exit_codes != [0] * len(before) + [code]:
        why = "exit codes %s, want %d" % (r.exit_codes, code)
    if not why and r.changes():
        why = "C: changed: " + ", ".join("%s %s" % c for c in r.changes())
    if why:
        return why, r
    if redirected:
        out = r.runner_dir / "OUT.TXT"
        printed = out.read_bytes() if out.exists() else b""
        if not printed.startswith(output) or (output.endswith(b"\r\n") and printed != output):
            return "standard output %r, want %r" % (printed[:80], output), r
    elif ("\r\n" if before else "run.bat\r\n") + output.decode("ascii") not in r.log:
        return "the console does not show %r first" % output, r
    return None, r


def old_processor(program, cpu):
    if dos_run.default_world == "dosbox":
        raise harness.Skip("DOSBox 0.74 has no processor older than a 386")
    if dos_run.default_world == "freedos":
        raise harness.Skip("QEMU has no processor older than a 486")
    return check("/?", {"BRINDEXT.COM": program}, 4,
                 b"BRINDEXT needs a 386 or later processor.\r\n",
                 settings={"cpu": {"cputype": cpu, "core": "normal"}})


def short_memory_cases(build):
    """Blocks from the smallest that holds the file to the largest below the
    need (exit code 3), and the first whole KiB above it (a normal run)."""
    need = built.linked_symbols(build)["__resident_paragraphs"]
    smallest = math.ceil(((build / "BRINDEXT.COM").stat().st_size + 256) / 1024)
    options = dict(files={n: build / n for n in ("BRINDEXT.COM", "KEYFEED.COM")},
                   runner_files={"KEYS.BIN": SNAP_ONLY, "BLANK.COM": built.program("BLANK.COM"),
                                 "PEEK.COM": built.program("PEEK.COM")}, timeout_s=20)
    free = free_memory.measure_free(["Y:\\BLANK.COM", "KEYFEED.COM Y:\\KEYS.BIN Y:\\SNAP"],
                                    **options)
    for kib in [smallest] + list(range(30, math.ceil(need / 64) + 1)):
        name = "BRINDEXT.COM /U in a block of %d KiB: exit code 3 below its need of %d " \
               "paragraphs and the screen as it was, else 1 and the no-host line" % (kib, need)
        yield name, (lambda kib=kib: short_memory(free, kib, need, options))


def short_memory(free, kib, need, options):
    r, block = free_memory.run_with_free(free, kib, "BRINDEXT.COM /U", ["Y:\\PEEK.COM"],
                                         **options)
    if r.problem():
        return r.problem(), r
    if block is None or not kib * 64 <= block < (kib + 1) * 64:
        return "the block was %s paragraphs, want %d KiB" % (block, kib), r
    code = r.exit_codes[-2]
    want = 3 if block < need else 1
    if code != want:
        return "exit code %s in %d paragraphs, want %d" % (code, block, want), r
    if r.changes():
        return "C: changed: " + ", ".join("%s %s" % c for c in r.changes()), r
    dump = r.runner_dir / "SNAP0001.BIN"
    if not dump.exists():
        return "no screen dump after the run", r
    shown = screen_dump.read(dump)
    if block < need and shown != BLANK_SCREEN:
        return "the screen changed: first row %r" % shown.text[0], r
    # Above its need, only DOS's console shows the no-host line.
    if block >= need and (shown.chars[0].rstrip() != NO_HOST_LINE.rstrip()
                          or any(row.strip() for row in shown.chars[1:])):
        return "the screen: first rows %r, want only the no-host line" % shown.text[:2], r
    print("%s: %d KiB: block %d paragraphs, exit code %d" % (
        dos_run.default_world, kib, block, code))
    return None, r


if __name__ == "__main__":
    build = dos_run.program_dir(sys.argv, ["BRINDEXT.COM", "BRINDEXT.COM.elf", "KEYFEED.COM", "HOSTSTUB.COM"])
    sys.exit(harness.run_cases(list(cases(build / "BRINDEXT.COM"))
                               + list(short_memory_cases(build))))
