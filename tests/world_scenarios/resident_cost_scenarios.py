"""What BRINDEXT.COM /U costs the driver it runs, and what environment
the driver gets.

The cost: the largest free block that CHILD.COM (with its word MEM, once
it has shrunk itself) finds when started directly, and when started by
BRINDEXT.COM /U through a protocol whose send command is CHILD MEM. The
difference is what BRINDEXT keeps while its child runs; it is printed, and
it must be the resident core's block (__core_paragraphs, as the build
reports it) with the copy of the environment that start-up moved into it,
and one arena header, and nothing more (the child's own copy takes the
place of the block DOS gave the environment); it must be at most
GOAL_BYTES, and what README.md quotes for the world.

The environment: CHILD.COM ENV writes its environment block (up to the
end of its name) started directly, under BRINDEXT.COM /U, and under it
again with EXECMEM.COM resident, which takes memory from DOS while the
driver is being loaded: all three must be the same bytes. The same with
an environment of over 1 KiB, which may outgrow the room for its copy.

    python3 tests/world_scenarios/resident_cost_scenarios.py BUILD_DIR
"""

import struct
import sys
from pathlib import Path

sys.path[:0] = [str(Path(__file__).resolve().parents[1] / d) for d in ("worlds", "lib")]
import built  # noqa: E402
import config_images  # noqa: E402
import dos_run  # noqa: E402
import harness  # noqa: E402
import readme_figures  # noqa: E402

ENTER = 0x1C0D
LARGEST_AT = 183  # in CHILD.OUT
# What a child may go without, in every world.
GOAL_BYTES = 2048


def measure(build):
    config = config_images.table(config_images.record(b"Measure", b"CHILD MEM"))
    tools = {n: build / n for n in ("KEYFEED.COM", "HOSTSTUB.COM", "CHILD.COM", "BRINDEXT.COM")}
    r = dos_run.run(["KEYFEED.COM Y:\\KEYS.BIN Y:\\SNAP", "HOSTSTUB.COM 2 S8N1 9600",
                        "CHILD.COM MEM", "REN CHILD.OUT DIRECT.OUT", "BRINDEXT.COM /U"],
                    files=dict(tools, **{"BRINDEXT.DAT": config}),
                    settings=dos_run.SERIAL_PORTS,
                    runner_files={"KEYS.BIN": struct.pack("<H", ENTER)}, timeout_s=60)
    if r.problem():
        return r.problem(), r
    if r.exit_codes != [0, 0, 0, 0, 0]:
        return "exit codes %r, want all 0" % r.exit_codes, r
    try:
        direct = struct.unpack_from("<H", (r.folder / "DIRECT.OUT").read_bytes(), LARGEST_AT)[0]
        under = struct.unpack_from("<H", (r.folder / "CHILD.OUT").read_bytes(), LARGEST_AT)[0]
    except (OSError, struct.error) as why:
        return "no record of the child's memory: %s" % why, r
    cost = direct - under
    sym = built.linked_symbols(build)
    resident, room = sym["__core_paragraphs"], sym["__environment_room_paragraphs"]
    world = dos_run.default_world
    print("%s: BRINDEXT.COM /U: the child's largest free block is %d paragraphs started "
          "directly, %d under BRINDEXT: BRINDEXT keeps %d paragraphs (%d bytes; the goal is at "
          "most %d) while it runs; its core's block is %d paragraphs and the environment's "
          "copy %d" % (world, direct, under, cost, cost * 16, GOAL_BYTES, resident,
                       cost - resident - 1))
    # Beyond the core: the environment's copy and one arena header.
    if not resident + 1 < cost <= resident + 1 + room:
        return "a cost of %d paragraphs is not the %d of the core, an environment and one " \
               "header" % (cost, resident), r
    if cost * 16 > GOAL_BYTES:
        return "BRINDEXT keeps %d bytes from its child, more than the goal of %d" % (
            cost * 16, GOAL_BYTES), r
    return readme_figures.check_cost(world, cost * 16), r


def large_environment(build):
    """Six variables of 200 bytes: where the environment outgrows the room
    (in DOSBox 0.74, whose shell keeps them all), DOS's block stays and
    costs the child as it did before the move; on FreeDOS the shell keeps
    fewer and the copy holds them. The child's is byte for byte the one it
    gets started directly either way."""
    if dos_run.default_world == "dosboxx":
        raise harness.Skip("DOSBox-X's shell now and then fails in SET once its environment is full")
    config = config_images.table(config_images.record(b"Environment", b"CHILD.COM ENV MEM"))
    tools = {n: build / n for n in ("KEYFEED.COM", "HOSTSTUB.COM", "CHILD.COM", "BRINDEXT.COM")}
    r = dos_run.run(["KEYFEED.COM Y:\\KEYS.BIN Y:\\SNAP", "HOSTSTUB.COM 2 S8N1 9600",
                     "CHILD.COM ENV MEM", "REN ENV.OUT DIRECT.ENV", "REN CHILD.OUT DIRECT.OUT",
                     "BRINDEXT.COM /U"],
                    files=dict(tools, **{"BRINDEXT.DAT": config}),
                    env={"LARGE%d" % i: "X" * 200 for i in range(6)},
                    settings=dos_run.SERIAL_PORTS,
                    runner_files={"KEYS.BIN": struct.pack("<H", ENTER)}, timeout_s=60)
    if r.problem():
        return r.problem(), r
    if r.exit_codes != [0] * 6:
        return "exit codes %r, want all 0" % r.exit_codes, r
    try:
        direct, under = ((r.folder / n).read_bytes() for n in ("DIRECT.ENV", "ENV.OUT"))
        cost = (struct.unpack_from("<H", (r.folder / "DIRECT.OUT").read_bytes(), LARGEST_AT)[0]
                - struct.unpack_from("<H", (r.folder / "CHILD.OUT").read_bytes(), LARGEST_AT)[0])
    except (OSError, struct.error) as why:
        return "no record of the child: %s" % why, r
    sym = built.linked_symbols(build)
    core, room = sym["__core_paragraphs"], sym["__environment_room_paragraphs"]
    kept = len(direct) > room * 16
    print("%s: an environment of %d bytes %s; BRINDEXT keeps %d paragraphs" % (
        dos_run.default_world, len(direct), "stays in its block" if kept else "is copied", cost))
    if under != direct:
        return "the child's environment under BRINDEXT is %r, not %r" % (under, direct), r
    if kept != (cost > core + 1 + room):
        return "a cost of %d paragraphs with a core of %d: the environment %s" % (
            cost, core, "did not stay" if kept else "was not copied"), r
    return None, r


def environments(build):
    # The name whole: one load, so the blocks that EXECMEM.COM takes above
    # the core never stand between two tries.
    config = config_images.table(config_images.record(b"Environment", b"CHILD.COM ENV"))
    tools = {n: build / n for n in ("KEYFEED.COM", "HOSTSTUB.COM", "CHILD.COM", "EXECMEM.COM",
                                    "BRINDEXT.COM")}
    r = dos_run.run(["KEYFEED.COM Y:\\KEYS.BIN Y:\\SNAP", "HOSTSTUB.COM 2 S8N1 9600",
                     "CHILD.COM ENV", "REN ENV.OUT DIRECT.ENV", "BRINDEXT.COM /U",
                     "REN ENV.OUT UNDER.ENV", "EXECMEM.COM", "BRINDEXT.COM /U"],
                    files=dict(tools, **{"BRINDEXT.DAT": config}),
                    settings=dos_run.SERIAL_PORTS,
                    runner_files={"KEYS.BIN": struct.pack("<2H", ENTER, ENTER)}, timeout_s=60)
    if r.problem():
        return r.problem(), r
    if r.exit_codes != [0] * 8:
        return "exit codes %r, want all 0" % r.exit_codes, r
    try:
        direct, under, taken = ((r.folder / n).read_bytes()
                                for n in ("DIRECT.ENV", "UNDER.ENV", "ENV.OUT"))
    except OSError as why:
        return "no record of the child's environment: %s" % why, r
    if not direct.endswith(b"CHILD.COM\0"):
        return "the direct child's environment ends %r, not with its name" % direct[-20:], r
    for name, got in (("under BRINDEXT", under), ("while a program took memory", taken)):
        if got != direct:
            return "the child's environment %s is %r, not %r as started directly" % (
                name, got, direct), r
    return None, r


def main():
    build = dos_run.program_dir(sys.argv, ["BRINDEXT.COM", "BRINDEXT.COM.elf", "KEYFEED.COM",
                                           "HOSTSTUB.COM", "CHILD.COM", "EXECMEM.COM"])
    return harness.run_cases([("the memory BRINDEXT.COM /U keeps from its child",
                               lambda: measure(build)),
                              ("the child's environment, byte for byte",
                               lambda: environments(build)),
                              ("an environment larger than the room",
                               lambda: large_environment(build))])


if __name__ == "__main__":
    sys.exit(main())
