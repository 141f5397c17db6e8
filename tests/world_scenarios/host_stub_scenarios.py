"""HOSTSTUB.COM and CHILD.COM in DOSBox, with its serial ports set to
`dummy`: the stand-in host installs where transfer mode will look for it and
its keyboard entries work; CHILD.COM records its tail, its FCBs and the
UART; the UART registers read back as the simulated PC models them
(tests/host/sim_uart_exec_test.cpp runs REGISTER_STEPS on the sim).
BRINDEXT.COM /U with the host at a speed it does not know is
startup_scenarios.py's (the transfers at 57600 and 115200 baud are screen
scenarios: tests/scenarios/transfer_*.scn).

    python3 tests/world_scenarios/host_stub_scenarios.py BUILD_DIR

The two probes are tests/dos/hostprob.asm and tests/dos/regprob.asm.
"""

import struct
import sys
from pathlib import Path

sys.path[:0] = [str(Path(__file__).resolve().parents[1] / d) for d in ("worlds", "lib")]
import dos_run  # noqa: E402
import harness  # noqa: E402

SIGNATURE = b"Brindlecom RS232 Interrupt Handler, Version 2.10"
KEYS = [0x1E61, 0x011B]


def register_steps():
    return [(d, port, dos_run.pic_mask(value) if port == 0x21 else value)
            for d, port, value in REGISTER_STEPS]


def _power_on(base):
    return [("in", base + 3, 0x03),    # 8N1
            ("out", base + 3, 0x83),
            ("in", base + 0, 0x0C),    # 9600 baud
            ("in", base + 1, 0x00),
            ("out", base + 3, 0x03),
            ("in", base + 1, 0x00),    # IER
            ("in", base + 4, 0x00),    # MCR
            ("in", base + 5, 0x60),    # LSR: transmitter empty
            ("in", base + 7, 0xFF)]    # scratch


# (direction, port, value): a write, or a read and the value it must give.
REGISTER_STEPS = _power_on(0x3F8) + _power_on(0x2F8) + [
    ("in", 0x21, 0xF8),                # IRQ 0-2 enabled
    ("out", 0x3FB, 0x80),              # DLAB: +0/+1 are the divisor
    ("out", 0x3F8, 0x30),
    ("out", 0x3F9, 0x01),
    ("out", 0x3FB, 0x1A),              # 7E1
    ("in", 0x3FB, 0x1A),
    ("out", 0x3F9, 0xFF), ("in", 0x3F9, 0x0F),   # IER keeps 4 bits
    ("out", 0x3FC, 0xFF), ("in", 0x3FC, 0x1F),   # MCR keeps 5
    ("out", 0x3FC, 0x0B), ("in", 0x3FC, 0x0B),
    ("out", 0x3FD, 0x00), ("in", 0x3FD, 0x60),   # LSR is read-only
    ("out", 0x3FF, 0x5A), ("in", 0x3FF, 0x5A),
    ("out", 0x3F8, 0x41),              # sent; +0 and +1 are the divisor again
    ("out", 0x3FB, 0x9A),              # once DLAB is set, and it is intact
    ("in", 0x3F8, 0x30), ("in", 0x3F9, 0x01), ("in", 0x3FB, 0x9A),
    ("out", 0x3FB, 0x1A), ("in", 0x3F9, 0x0F),
    ("out", 0x3F9, 0x00),
    ("out", 0x21, 0xB8), ("in", 0x21, 0xB8),
    ("out", 0x21, 0xF8),
]

def steps_file():
    """STEPS.BIN, REGPROB.COM's steps: records of the direction (0 out, 1 in),
    the port and the value written."""
    return b"".join(struct.pack("<BHB", direction == "in", port, value if direction == "out" else 0)
                    for direction, port, value in register_steps())


def host_case(tools, tail, digit, bad):
    command = ("HOSTSTUB.COM " + tail).strip()
    r = dos_run.run(["KEYFEED.COM Y:\\KEYS.BIN Y:\\SNAP", command,
                        "HOSTPROB.COM " + digit],
                    files={n: tools[n] for n in ("KEYFEED.COM", "HOSTSTUB.COM", "HOSTPROB.COM")},
                    runner_files={"KEYS.BIN": struct.pack("<%dH" % len(KEYS), *KEYS)},
                    settings=dos_run.SERIAL_PORTS, timeout_s=30)
    if r.problem():
        return r.problem(), r
    if r.exit_codes != [0, 0, 0]:
        return "exit codes %r, want [0, 0, 0]" % r.exit_codes, r
    probe = r.folder / "PROBE.OUT"
    if not probe.exists():
        return "HOSTPROB.COM wrote no PROBE.OUT", r
    out = probe.read_bytes()
    signature = out[4:52]
    want = SIGNATURE[:47] + b"1" if bad else SIGNATURE
    if signature != want:
        return "%s: the 48 bytes before the handler are %r" % (command, signature), r
    calls = [struct.unpack_from("<HB", out, 52 + 3 * i) for i in range(5)]
    want_calls = [(KEYS[0], 0), KEYS[0], (KEYS[1], 0), KEYS[1], 1]
    got = [calls[0], calls[1][0], calls[2], calls[3][0], calls[4][1]]
    if got != want_calls:
        return "%s: the entries gave %r, want %r" % (command, got, want_calls), r
    return None, r


def child_case(tools):
    r = dos_run.run(["HOSTSTUB.COM 2 S7E1 2400",
                        "CHILD.COM ALPHA.TXT beta.dat 5 uart PIC VECT",
                        "CD SUB", "C:\\CHILD.COM"],
                    files={"HOSTSTUB.COM": tools["HOSTSTUB.COM"],
                              "CHILD.COM": tools["CHILD.COM"], "SUB/KEEP.TXT": b""},
                    settings=dos_run.SERIAL_PORTS, timeout_s=30)
    if r.problem():
        return r.problem(), r
    codes = [r.exit_codes[i] for i in (0, 1, 3)]
    if codes != [0, 5, 0]:
        return "exit codes of HOSTSTUB, CHILD 5, CHILD: %r, want [0, 5, 0]" % codes, r
    first = (r.folder / "CHILD.OUT").read_bytes()
    second = (r.folder / "SUB" / "CHILD.OUT").read_bytes()
    if len(first) != 185 or len(second) != 185:
        return "CHILD.OUT of %d and %d bytes, want 185" % (len(first), len(second)), r
    text = b" ALPHA.TXT beta.dat 5 uart PIC VECT"
    blank = b"\x00" + b" " * 11
    handler = Path(tools["HOSTSTUB.COM"]).read_bytes().find(SIGNATURE) + 0x100 + len(SIGNATURE)
    want = [
        ("tail, zeros after it", first[:128],
         (bytes([len(text)]) + text + b"\r").ljust(128, b"\0")),
        ("FCB 1", first[128:140], b"\x00ALPHA   TXT"),
        ("FCB 2", first[144:156], b"\x00BETA    DAT"),
        ("COM1 as at power-on", first[160:165], bytes([0x03, 0x0C, 0x00, 0x00, 0x00])),
        ("COM2 as HOSTSTUB set it", first[165:170], bytes([0x1A, 0x30, 0x00, 0x01, 0x0B])),
        ("IRQ 3 unmasked", first[170], dos_run.pic_mask(0xF0)),
        ("vector 0Bh at the host, its segment recorded as 0", first[175:179],
         struct.pack("<HH", handler, 0)),
        ("vector 0Ch as 0Fh's, recorded as 0", first[171:175], bytes(4)),
        ("vector 0Fh recorded as 0", first[179:183], bytes(4)),
        ("no MEM word, no memory", first[183:185], bytes(2)),
        ("second tail", second[:2], b"\x00\r"),
        ("second FCBs", second[128:140] + second[144:156], blank + blank),
        ("both UARTs after UART", second[160:170], bytes([0x03, 0x01, 0x00, 0x00, 0x00]) * 2),
        ("mask after PIC", second[170], dos_run.pic_mask(0xF8)),
        ("vectors after VECT", second[171:179], second[179:183] * 2),
    ]
    for what, got, expected in want:
        if got != expected:
            return "%s: %r, want %r" % (what, got, expected), r
    return None, r


def register_case(tools):
    r = dos_run.run(["REGPROB.COM"], files={"REGPROB.COM": tools["REGPROB.COM"], "STEPS.BIN": steps_file()},
                    settings=dos_run.SERIAL_PORTS, timeout_s=30)
    if r.problem():
        return r.problem(), r
    got = list((r.folder / "PROBE.OUT").read_bytes())
    reads = [(port, value) for direction, port, value in register_steps() if direction == "in"]
    if len(got) != len(reads):
        return "%d reads, want %d" % (len(got), len(reads)), r
    for step, ((port, value), byte) in enumerate(zip(reads, got)):
        if byte != value:
            return "read %d of port %03Xh gave %02Xh, want %02Xh" % (step, port, byte, value), r
    return None, r


def main():
    build = dos_run.program_dir(sys.argv, ["HOSTSTUB.COM", "CHILD.COM", "KEYFEED.COM", "BRINDEXT.COM"])
    tools = {n: build / n for n in ("HOSTSTUB.COM", "CHILD.COM", "KEYFEED.COM", "HOSTPROB.COM",
                                    "REGPROB.COM")}
    cases = [("HOSTSTUB.COM %s" % (tail or "(COM1 by default)"),
              lambda tail=tail, digit=digit, bad=bad: host_case(tools, tail, digit, bad))
             for tail, digit, bad in (("", "1", False), ("1", "1", False),
                                      ("2", "2", False), ("2 BAD", "2", True))]
    cases.append(("CHILD.COM records tail, FCBs, UART, vectors; UART, PIC, VECT change them",
                  lambda: child_case(tools)))
    cases.append(("UART and interrupt mask registers read back", lambda: register_case(tools)))
    return harness.run_cases(cases)


if __name__ == "__main__":
    sys.exit(main())
