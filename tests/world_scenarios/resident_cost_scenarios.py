"""What BRINDEXT.COM /U costs the driver it runs: the largest free block
that CHILD.COM (with its word MEM, once it has shrunk itself) finds when
started directly, and when started by BRINDEXT.COM /U through a protocol
whose send command is CHILD MEM. The difference is what BRINDEXT keeps
while its child runs; it is printed, and it must be the resident core's
block (__core_paragraphs, as the build reports it) and the program's
environment, each with its arena header, and nothing more; and it must be
within the goal of its world, GOAL_BYTES, which is printed beside it.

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

ENTER = 0x1C0D
LARGEST_AT = 183  # in CHILD.OUT
# What a child may go without, per world: DOSBox-X's environment is larger.
GOAL_BYTES = {"dosbox": 3072, "dosboxx": 4096, "freedos": 3072}


def measure(build):
    config = config_images.table(config_images.record(b"Measure", b"CHILD MEM"))
    tools = {n: build / n for n in ("KEYFEED.COM", "HOSTSTUB.COM", "CHILD.COM", "BRINDEXT.COM")}
    r = dos_run.run(["KEYFEED.COM Y:\\KEYS.BIN Y:\\SNAP", "HOSTSTUB.COM 2 S8N1 9600",
                        "CHILD.COM MEM", "REN CHILD.OUT DIRECT.OUT", "BRINDEXT.COM /U"],
                    files=dict(tools, **{"BRINDEXT.DAT": config}),
                    settings=dos_run.SERIAL_PORTS,
                    runner_files={"KEYS.BIN": struct.pack("<H", ENTER)}, timeout_s=30)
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
    resident = built.linked_symbols(build)["__core_paragraphs"]
    world = dos_run.default_world
    print("%s: BRINDEXT.COM /U: the child's largest free block is %d paragraphs started "
          "directly, %d under BRINDEXT: BRINDEXT keeps %d paragraphs (%d bytes; the goal is at "
          "most %d) while it runs; its core's block is %d paragraphs, its environment %d" % (
              world, direct, under, cost, cost * 16, GOAL_BYTES[world], resident,
              cost - resident - 2))
    # Beyond its block: two arena headers and the environment.
    if not resident + 2 < cost <= resident + 2 + dos_run.ENVIRONMENT_MOST[world]:
        return "a cost of %d paragraphs is not the %d of the block, two headers and an " \
               "environment" % (cost, resident), r
    if cost * 16 > GOAL_BYTES[world]:
        return "BRINDEXT keeps %d bytes from its child, more than the goal of %d" % (
            cost * 16, GOAL_BYTES[world]), r
    return None, r


def main():
    build = dos_run.program_dir(sys.argv, ["BRINDEXT.COM", "BRINDEXT.COM.elf", "KEYFEED.COM",
                                              "HOSTSTUB.COM", "CHILD.COM"])
    return harness.run_cases([("the memory BRINDEXT.COM /U keeps from its child",
                                  lambda: measure(build))])


if __name__ == "__main__":
    sys.exit(main())
