"""What BRINDEXT.COM puts back into DOS when it ends, on the real program
(the sim checks the same of its own DOS): ENDSTATE.COM (tests/dos/
endstate.asm) records the vectors 22h to 24h, DOS's Ctrl-C checking, the
largest free block and whether DOS's memory chain is whole, once with
BREAK=ON before BRINDEXT, and after each of its ends:

  - setup mode, quit with its save;
  - /U with a driver that ran (CHILD.COM), which the core ends;
  - /U with a driver that is not there: the DOS error box, then the
    program's own end;
  - /U with a load that wrote over the memory given back to the driver
    (BADLOAD.COM DAMAGE): the core's line and its own end.

Each record must be the first, except that BADLOAD.COM stays resident, so
the last one's free memory is smaller: there only the vectors, the Ctrl-C
checking and a whole chain count.

    python3 tests/world_scenarios/end_state_scenarios.py BUILD_DIR
"""

import struct
import sys
from pathlib import Path

sys.path[:0] = [str(Path(__file__).resolve().parents[1] / d) for d in ("worlds", "lib")]
import built  # noqa: E402
import config_images  # noqa: E402
import dos_run  # noqa: E402
import harness  # noqa: E402
import scenario_file  # noqa: E402

RECORD = struct.Struct("<6HBHH")  # vectors 22h-24h, Ctrl-C checking, largest block, 48h's error
CHAIN_WHOLE = 8
PROGRAMS = ("KEYFEED.COM", "HOSTSTUB.COM", "CHILD.COM", "BADLOAD.COM", "BRINDEXT.COM")
# Each end of BRINDEXT.COM: its command, its exit code, what the record after it says.
ENDS = [("BRINDEXT.COM", 0, "setup mode"),
        ("BRINDEXT.COM /U", 0, "a driver that ran"),
        ("BRINDEXT.COM /U", 2, "a driver that is not there"),
        ("BRINDEXT.COM /U", 2, "a load that damaged the memory")]


def describe(fields):
    vectors = " ".join("%04X:%04X" % (fields[i + 1], fields[i]) for i in range(0, 6, 2))
    return "vectors 22h-24h %s, Ctrl-C checking %d, largest block %d, 48h error %d" % (
        (vectors,) + fields[6:])


def measure(build):
    config = config_images.table(config_images.record(b"Runs", b"CHILD"),
                                 config_images.record(b"Missing", b"NOSUCH"))
    tools = {n: build / n for n in PROGRAMS}
    tools["ENDSTATE.COM"] = built.program("ENDSTATE.COM")
    commands = ["KEYFEED.COM Y:\\KEYS.BIN Y:\\SNAP", "HOSTSTUB.COM 2 S8N1 9600", "ENDSTATE.COM ON"]
    for i, (command, _, _) in enumerate(ENDS):
        commands += (["BADLOAD.COM DAMAGE"] if i == len(ENDS) - 1 else []) + [command, "ENDSTATE.COM"]
    keys = scenario_file.parse_keys('"q", Enter, "b", Enter, Enter')
    r = dos_run.run(commands, files=dict(tools, **{"BRINDEXT.DAT": config}),
                    settings=dos_run.SERIAL_PORTS, timeout_s=60,
                    runner_files={"KEYS.BIN": struct.pack("<%dH" % len(keys), *keys)})
    if r.problem():
        return r.problem(), r
    ends = [code for command, code in zip(commands, r.exit_codes) if command.startswith("BRINDEXT")]
    if ends != [code for _, code, _ in ENDS]:
        return "BRINDEXT ended with %r, want %r" % (ends, [code for _, code, _ in ENDS]), r
    try:
        data = (r.folder / "ENDSTATE.OUT").read_bytes()
    except OSError as why:
        return "no ENDSTATE.OUT: %s" % why, r
    records = [RECORD.unpack_from(data, at) for at in range(0, len(data) - RECORD.size + 1, RECORD.size)]
    if len(records) != 1 + len(ENDS):
        return "ENDSTATE.OUT holds %d records, want %d" % (len(records), 1 + len(ENDS)), r
    first = records[0]
    print("before BRINDEXT: " + describe(first))
    if first[6] != 1 or first[8] != CHAIN_WHOLE:
        return "the record before BRINDEXT is not BREAK=ON with a whole chain: " + describe(first), r
    for (_, _, name), after in zip(ENDS, records[1:]):
        compared = 7 if name == ENDS[-1][2] else len(first)
        if after[:compared] != first[:compared] or after[8] != CHAIN_WHOLE:
            return "after %s: %s, not as before" % (name, describe(after)), r
    return None, r


def main():
    build = dos_run.program_dir(sys.argv, list(PROGRAMS))
    return harness.run_cases([("what BRINDEXT.COM puts back into DOS at each of its ends",
                               lambda: measure(build))])


if __name__ == "__main__":
    sys.exit(main())
