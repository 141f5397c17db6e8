"""Drivers that do not simply run and end, in DOSBox: BRINDEXT.COM /U with
slot A's send command, then CHILD.COM in C:\\AFTER records the port, the
mask and the vectors it finds (HOSTSTUB.COM set COM2 up at 2400 7E1).

  - a driver too large for memory (an .EXE asking for 1 MiB): the DOS
    error box "Insufficient memory", then a clean end (exit code 2: no
    driver started), the port restored;
  - a load that fails (BADLOAD.COM) without harm: the same box;
  - a failed load that wrote over the memory given back to the driver
    (BADLOAD.COM DAMAGE), or one after which the block cannot grow back
    (BADLOAD.COM GRAB): nothing of the screens runs; one line through DOS,
    exit code 2, the port restored;
  - a driver that stays resident (TSRDRV.COM): a clean end, the port
    restored, and the driver's memory lies right above BRINDEXT's core.

    python3 tests/world_scenarios/driver_start_scenarios.py BUILD_DIR
"""

import struct
import sys
from pathlib import Path

sys.path[:0] = [str(Path(__file__).resolve().parents[1] / d) for d in ("worlds", "lib")]
import built  # noqa: E402
import config_images  # noqa: E402
import dos_run  # noqa: E402
import harness  # noqa: E402
import screen_dump  # noqa: E402

ENTER = 0x1C0D
MARKER = 0xFFFF
EXIT_NOTHING_STARTED = 2
# COM2 as HOSTSTUB left it: LCR 1Ah, divisor 48, IER 01h, MCR 0Bh; IRQ 3 unmasked.
PORT_AS_THE_HOST_LEFT_IT = bytes([0x1A, 0x30, 0x00, 0x01, 0x0B])
MASK_AS_THE_HOST_LEFT_IT = 0xF0

def scenario(tools, before, driver_files, keys, with_screen):
    config = config_images.table(config_images.record(b"Driver", b"DRIVER 1 2"))
    files = {n: tools[n] for n in ("KEYFEED.COM", "HOSTSTUB.COM", "BADLOAD.COM", "BRINDEXT.COM")}
    files.update({"BRINDEXT.DAT": config, "AFTER/CHILD.COM": tools["CHILD.COM"]})
    files.update(driver_files)
    commands = ["KEYFEED.COM Y:\\KEYS.BIN Y:\\SNAP", "HOSTSTUB.COM 2 S7E1 2400"] + before + [
        "BRINDEXT.COM /U"]
    if with_screen:
        files["SCRSAVE.COM"] = tools["SCRSAVE.COM"]
        commands.append("SCRSAVE.COM")
    commands += ["CD AFTER", "CHILD.COM"]
    return dos_run.run(commands, files=files, settings=dos_run.SERIAL_PORTS, timeout_s=30,
                       runner_files={"KEYS.BIN": struct.pack("<%dH" % len(keys), *keys)})


def port_problem(r):
    out = (r.folder / "AFTER" / "CHILD.OUT").read_bytes() if (r.folder / "AFTER" / "CHILD.OUT").exists() else b""
    if len(out) != 185:
        return "the child after the run wrote no CHILD.OUT"
    mask = dos_run.pic_mask(MASK_AS_THE_HOST_LEFT_IT)
    if out[165:170] != PORT_AS_THE_HOST_LEFT_IT or out[170] != mask:
        return "COM2 %s and mask %02Xh after the run, want %s and %02Xh" % (
            out[165:170].hex(), out[170], PORT_AS_THE_HOST_LEFT_IT.hex(), mask)
    return None


def box_case(tools, before, driver_files):
    r = scenario(tools, before, driver_files, [ENTER, MARKER, ENTER], False)
    if r.problem():
        return r.problem(), r
    code = r.exit_codes[len(before) + 2]
    if code != EXIT_NOTHING_STARTED:
        return "BRINDEXT ended with %r, want %d" % (code, EXIT_NOTHING_STARTED), r
    snap = r.runner_dir / "SNAP0001.BIN"
    if not snap.exists():
        return "no error box to take a key", r
    row = screen_dump.read(snap).text[11]
    if "Insufficient memory" not in row:
        return "the box's row reads %r" % row.strip(), r
    return port_problem(r), r


def line_case(tools, badload_words):
    r = scenario(tools, ["BADLOAD.COM " + badload_words], {"DRIVER.COM": tools["CHILD.COM"]},
                 [ENTER], True)
    if r.problem():
        return r.problem(), r
    code = r.exit_codes[3]
    if code != EXIT_NOTHING_STARTED:
        return "BRINDEXT ended with %r, want %d" % (code, EXIT_NOTHING_STARTED), r
    if (r.runner_dir / "SNAP0001.BIN").exists() or (r.folder / "CHILD.OUT").exists():
        return "a screen or the driver ran after the failed load", r
    screen = screen_dump.read(r.runner_dir / "SCREEN.OUT")
    lines = [t.rstrip() for t in screen.text if "DOS error" in t]
    if lines != ["Cannot run the driver: DOS error 008"]:
        return "the screen's lines with the error: %r" % lines, r
    return port_problem(r), r


def tsr_case(tools, core_paragraphs):
    r = scenario(tools, [], {"DRIVER.COM": tools["TSRDRV.COM"]}, [ENTER], False)
    if r.problem():
        return r.problem(), r
    if r.exit_codes[2] != 0:
        return "BRINDEXT ended with %r, want 0" % r.exit_codes[2], r
    record = (r.folder / "TSR.OUT").read_bytes()
    own, parent = struct.unpack("<HH", record)
    # Above BRINDEXT's PSP: the core's block with the copy of BRINDEXT's
    # environment, its arena header and, unless DOS put it in the block
    # that BRINDEXT's environment left, the driver's environment and its header.
    room = built.linked_symbols(tools["BRINDEXT.COM"].parent)["__environment_room_paragraphs"]
    most = core_paragraphs + 2 + room + dos_run.ENVIRONMENT_MOST[dos_run.default_world]
    if not parent + core_paragraphs < own <= parent + most:
        return "the driver's PSP at %04Xh, BRINDEXT's at %04Xh with a core of %d paragraphs" % (
            own, parent, core_paragraphs), r
    return port_problem(r), r


def main():
    names = ["BRINDEXT.COM", "BRINDEXT.COM.elf", "KEYFEED.COM", "HOSTSTUB.COM", "CHILD.COM",
             "BADLOAD.COM", "TSRDRV.COM"]
    build = dos_run.program_dir(sys.argv, names)
    tools = {n: build / n for n in names}
    tools["SCRSAVE.COM"] = built.program("SCRSAVE.COM")
    core = built.linked_symbols(build)["__core_paragraphs"]
    child = {"DRIVER.COM": tools["CHILD.COM"]}
    return harness.run_cases([
        ("a driver too large for memory: the box, a clean end, the port restored",
         lambda: box_case(tools, [], {"DRIVER.EXE": built.program("TOOLARGE.EXE")})),
        ("a load that fails without harm: the box", lambda: box_case(tools, ["BADLOAD.COM"], child)),
        ("a load that damaged the freed memory: one line, exit 2, the port restored",
         lambda: line_case(tools, "DAMAGE")),
        ("a block that cannot grow back: one line, exit 2, the port restored",
         lambda: line_case(tools, "GRAB")),
        ("a driver that stays resident: a clean end above the core, the port restored",
         lambda: tsr_case(tools, core)),
    ])


if __name__ == "__main__":
    sys.exit(main())
