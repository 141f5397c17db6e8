"""Runs in which a program gets a block of a chosen size: short memory.

Both emulators' LOADFIX -N, given no program, allocates N KiB (at the bottom
of the free memory, so the next program loads above it) and keeps it until
LOADFIX -F; in the FreeDOS world TAKEMEM.COM N stays resident in N KiB. What
the next program gets is less by N KiB and a constant of the world's (the
allocation's header and what LOADFIX itself leaves, 66 paragraphs in both
emulators today; TAKEMEM's environment and two headers), so it is measured
rather than assumed:

    free = free_memory.measure_free(["KEYFEED.COM Y:\\KEYS.BIN Y:\\SNAP"], **options)
    r, block = free_memory.run_with_free(free, 32, "BRINDEXT.COM /U", **options)
    r.exit_codes[-1]   # BRINDEXT's, when `after` is empty
    block              # paragraphs DOS gave it: 32 KiB <= block * 16 < 33 KiB

`before` are the commands that run first in both runs (resident programs,
which take memory of their own); `options` are dos_run.Run's fields, the
same for both (the world, files, env: the environment's size moves the
block too). The program must be named with eight letters in a root folder
(C:\\ or D:\\): MEMBLOCK.COM, run from Y:\\ just before it under the same
LOADFIX, records the block, and an environment names the program's path,
so the same length gives the same block. A program that then shrinks to
its need leaves the rest, less a 16-byte header, free for what it
allocates.
"""

import struct

import built
import dos_run

_MEMBLOCK_RUN = "%s:\\MEMBLOCK.COM" % dos_run.RUNNER_DRIVE


class FreeMemory:
    """What measure_free() found: the block the next program gets after
    `before` (paragraphs), and what LOADFIX -N takes beyond N KiB."""

    def __init__(self, before, block, overhead):
        self.before = list(before)
        self.block = block
        self.overhead = overhead

    def loadfix_kib(self, free_kib):
        """The N of LOADFIX -N that leaves a block of free_kib KiB (and less
        than one KiB more)."""
        kib = (self.block - self.overhead - free_kib * 64) // 64
        if kib < 1:
            raise ValueError("only %d paragraphs free: cannot leave %d KiB"
                             % (self.block, free_kib))
        return kib


def _memblock_options(options):
    options = dict(options)
    options["runner_files"] = dict(options.get("runner_files") or {},
                                   **{name: built.program(name) for name in ("MEMBLOCK.COM", "TAKEMEM.COM")})
    return options


def _take(kib, options):
    """The command that keeps kib KiB below the next program: the emulators'
    LOADFIX, or in the FreeDOS world (whose floppy has none) TAKEMEM.COM,
    which stays resident in them."""
    if (options.get("world") or dos_run.default_world) == "freedos":
        return "%s:\\TAKEMEM.COM %d" % (dos_run.RUNNER_DRIVE, kib)
    return "LOADFIX -%d >NUL" % kib


def _block_of(r, name="BLOCK.OUT"):
    try:
        return struct.unpack("<H", (r.runner_dir / name).read_bytes())[0]
    except (OSError, struct.error):
        return None


def measure_free(before, **options):
    """One run of `before`, then MEMBLOCK.COM alone and under LOADFIX -1."""
    options = _memblock_options(options)
    options.pop("stop_file", None)
    keep = "COPY {0}:\\BLOCK.OUT {0}:\\FREE.OUT >NUL".format(dos_run.RUNNER_DRIVE)
    r = dos_run.run(list(before) + [_MEMBLOCK_RUN, keep, _take(1, options), _MEMBLOCK_RUN], **options)
    block, under = _block_of(r, "FREE.OUT"), _block_of(r)
    r.cleanup()
    if r.problem() or block is None or under is None:
        raise RuntimeError("could not measure the free memory (%s)" % (r.problem() or "no record"))
    return FreeMemory(before, block, block - under - 64)


def run_with_free(free, free_kib, program, after=(), **options):
    """Runs free.before, LOADFIX -N, MEMBLOCK.COM, `program` and `after`, so
    that `program` gets a block of free_kib KiB; returns (r, block): the
    run's result and the block in paragraphs that MEMBLOCK.COM recorded
    (None if it did not)."""
    # LOADFIX says what it took: not on the screen that a test may check.
    commands = free.before + [_take(free.loadfix_kib(free_kib), options), _MEMBLOCK_RUN,
                              program] + list(after)
    r = dos_run.run(commands, **_memblock_options(options))
    return r, _block_of(r)
