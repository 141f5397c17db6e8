"""How deep BRINDEXT.COM's two stacks go, measured in DOSBox: MEMDUMP.COM,
resident before the program, copies both stacks (they lie side by side:
the core's stack, the core's data, the main stack) when the program calls
DOS to load the driver and when it ends. Start-up clears both, so the
lowest byte that is not zero is the deepest a stack went.

  - setup mode, editing a slot and saving: the main stack at the end;
  - an upload through the file picker (slot C of the transfer fixture),
    twice: the main stack at the load, and the core's at the end, after
    the driver (the lesser of the two runs).

The figures are printed. The core's stack must keep a margin of 256 bytes
for the interrupt handlers that run on it (the host's, DOS's, the BIOS's).

    python3 tests/world_scenarios/stack_depth_scenarios.py BUILD_DIR
"""

import struct
import sys
from pathlib import Path

sys.path[:0] = [str(Path(__file__).resolve().parents[1] / d) for d in ("worlds", "lib")]
import built  # noqa: E402
import dos_run  # noqa: E402
import harness  # noqa: E402
import scenario_file  # noqa: E402

HERE = Path(__file__).resolve().parent
MARGIN = 256
GUARD = 16


def depth(region, bottom, top):
    """Bytes used of the stack at [bottom, top) of a dump of `region`."""
    used = region[bottom:top]
    first = next((i for i, b in enumerate(used) if b != 0), len(used))
    return len(used) - first


def records(dump, size):
    """(function, bytes) of MEMDUMP.OUT, records of 1 + size bytes."""
    return [(dump[i], dump[i + 1:i + 1 + size]) for i in range(0, len(dump), size + 1)]


def run(build, sym, tail, keys, extra_files, extra_commands):
    start, end = sym["__core_stack_bottom"], sym["__stack_top"]
    files = {n: build / n for n in ("KEYFEED.COM", "MEMDUMP.COM", "BRINDEXT.COM")}
    files.update(extra_files)
    commands = ["KEYFEED.COM Y:\\KEYS.BIN Y:\\SNAP"] + extra_commands + [
        "MEMDUMP.COM %04X %04X" % (start, end), ("BRINDEXT.COM " + tail).strip()]
    r = dos_run.run(commands, files=files, settings=dos_run.SERIAL_PORTS, timeout_s=30,
                    runner_files={"KEYS.BIN": struct.pack("<%dH" % len(keys), *keys)})
    if r.problem():
        return r.problem(), r, None
    dump = r.folder / "MEMDUMP.OUT"
    if not dump.exists():
        return "no MEMDUMP.OUT", r, None
    found = records(dump.read_bytes(), end - start)
    # FreeCOM's loads after the program's end (the runner's POWEROFF.COM in
    # the FreeDOS world) are the shell's, not the program's.
    while found and found[-1][0] != 0x4C:
        found.pop()
    return None, r, found


def measure(build):
    sym = built.linked_symbols(build)
    base = sym["__core_stack_bottom"]
    core = (0, sym["__core_stack_top"] - base)
    # With the paragraph below it (the arena header's place, which stays
    # zero at the load), so that a stack run past its bottom shows.
    main = (sym["__stack_bottom"] - GUARD - base, sym["__stack_top"] - base)
    core_size = core[1] - core[0]
    main_size = main[1] - main[0] - GUARD

    setup_keys = scenario_file.parse_keys('"a", Down, Down, "S"*60, F10, "q"')
    problem, r, setup = run(build, sym, "", setup_keys, {}, [])
    if problem:
        return "setup mode: " + problem, r
    setup_main = depth(setup[-1][1], *main)
    r.cleanup()

    # A timer tick that comes while the core's stack is at its deepest adds
    # its frames to the figure (46 bytes in FreeDOS, a run in 30 on a loaded
    # machine): the margin is for those. The program's own depth is the
    # lesser of two runs alike.
    upload_keys = scenario_file.parse_keys('"c", "zips\\*.zip", Enter, Down*3, Enter')
    depths = []
    for _ in range(2):
        problem, r, upload = run(build, sym, "/U", upload_keys, {
            "BRINDEXT.DAT": HERE.parent / "scenarios" / "data" / "transfer.dat",
            "XFER.EXE": build / "CHILD.COM", "HOSTSTUB.COM": build / "HOSTSTUB.COM",
            "ZIPS/A.ZIP": b"PK", "ZIPS/B.ZIP": b"PK"}, ["HOSTSTUB.COM 2 S7E1 2400"])
        if problem:
            return "upload: " + problem, r
        functions = [f for f, _ in upload]
        if functions[:1] != [0x4B] or functions[-1:] != [0x4C]:
            return "MEMDUMP.OUT holds calls %r, want 4Bh first and 4Ch last" % functions, r
        loads = [record for function, record in upload if function == 0x4B]
        # The first load is the shell's of BRINDEXT.
        depths.append((depth(upload[-1][1], *core), depth(loads[-1], *main)))
        if len(depths) == 1:
            r.cleanup()
    core_depth = min(d[0] for d in depths)
    upload_main = max(d[1] for d in depths)
    print("stacks: main %d of %d bytes in setup mode, %d in an upload up to the driver's "
          "load; core %d of %d bytes up to the program's end (the two runs: %s)" %
          (setup_main, main_size, upload_main, core_depth, core_size,
           " and ".join(str(d[0]) for d in depths)))
    if core_depth + MARGIN > core_size:
        return "the core's stack keeps %d bytes, less than the %d of the margin" % (
            core_size - core_depth, MARGIN), r
    if max(setup_main, upload_main) > main_size:
        return "the main stack of %d bytes overflowed" % main_size, r
    return None, r


def main():
    build = dos_run.program_dir(sys.argv, ["BRINDEXT.COM", "BRINDEXT.COM.elf", "KEYFEED.COM",
                                              "MEMDUMP.COM", "HOSTSTUB.COM", "CHILD.COM"])
    return harness.run_cases([("how deep the main and the core's stacks go",
                                  lambda: measure(build))])


if __name__ == "__main__":
    sys.exit(main())
