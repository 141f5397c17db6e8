"""Byte images of BRINDEXT.DAT for the tests, written from the file format
(not from the program's structures): a 319-byte header, then 15 records of
256 bytes. tests/host/config_images.h is the C++ twin; CTest
config_images.twins checks that both make the same bytes:

    python3 tests/lib/config_images.py --twin build/config_images_dump
"""

import subprocess
import sys

HEADER_SIZE = 319
RECORD_SIZE = 256
SLOTS = 15
# A record's fields: name (27 bytes, NUL-terminated), friendly, the send
# command (112) and its two flags, the receive command (112) and its flags.
NAME, FRIENDLY, SEND, SEND_FLAGS, RECEIVE, RECEIVE_FLAGS = 0, 27, 28, 140, 142, 254
NAME_SIZE, COMMAND_SIZE = 27, 112
HEADER = (b"Brindlecom external protocol configuration file, version 1.0"
          + b"\r\n\x1a").ljust(HEADER_SIZE, b"\0")
FILE_SIZE = HEADER_SIZE + SLOTS * RECORD_SIZE


def slot_at(slot, field=NAME):
    """Where a field of a slot (0 for A) is in the file."""
    return HEADER_SIZE + slot * RECORD_SIZE + field


def record(name, send=b"", receive=b"", friendly=b"N", send_flags=b"YN",
           receive_flags=b"YN"):
    """One slot; the flags are "name required" then "global filenames
    allowed"."""
    r = bytearray(RECORD_SIZE)
    r[NAME:NAME + len(name)] = name
    r[FRIENDLY:FRIENDLY + 1] = friendly
    r[SEND:SEND + len(send)] = send
    r[SEND_FLAGS:SEND_FLAGS + 2] = send_flags
    r[RECEIVE:RECEIVE + len(receive)] = receive
    r[RECEIVE_FLAGS:RECEIVE_FLAGS + 2] = receive_flags
    return bytes(r)


DEFAULT_RECORD = record(b"       (Not defined)")


def table(*records):
    """A whole file: the header, `records` from slot A on, then defaults."""
    assert len(records) <= SLOTS
    return HEADER + b"".join(records) + DEFAULT_RECORD * (SLOTS - len(records))


def defaults():
    return table()


def lettered():
    """A valid file whose 15 records tell their slots apart."""
    return table(*(record(b"Protocol " + bytes([c]), b"SEND " + bytes([c]), b"RECV " + bytes([c]))
                   for c in b"ABCDEFGHIJKLMNO"))


def with_name(image, slot, name):
    """`image` with the first bytes of slot's name overwritten by name + NUL,
    as the editors leave it."""
    return with_field(image, slot, NAME, name + b"\0")


def with_field(image, slot, field, data):
    """`image` with `data` written over a slot's field from its start."""
    at = slot_at(slot, field)
    out = bytearray(image)
    out[at:at + len(data)] = data
    return bytes(out)


def name_in(image, slot):
    """A slot's name as the file holds it, up to its NUL."""
    return image[slot_at(slot):slot_at(slot) + NAME_SIZE].split(b"\0")[0]


def twins():
    """{name: bytes} that the C++ twin's dump (config_images_dump.cpp) must
    print the same."""
    return {
        "defaults": defaults(),
        "lettered": lettered(),
        "every field": table(record(b"Name", b"SEND %F", b"RECV %f", b"Y", b"NY", b"YY")),
        "renamed C": with_name(lettered(), 2, b"Changed"),
        "slot A's send": with_field(defaults(), 0, SEND, b"XFER %B"),
    }


def check_twin(program):
    """The images that `program` prints ("NAME: HEX" lines) against twins()."""
    printed = subprocess.run([program], capture_output=True, text=True, check=True).stdout
    got = dict(line.split(": ", 1) for line in printed.splitlines() if ": " in line)
    failed = 0
    for name, image in twins().items():
        if name not in got:
            print("FAIL: %s: not printed by %s" % (name, program))
            failed += 1
        elif bytes.fromhex(got[name]) != image:
            theirs = bytes.fromhex(got[name])
            at = next((i for i, (a, b) in enumerate(zip(theirs, image)) if a != b), min(len(theirs), len(image)))
            print("FAIL: %s: %d and %d bytes, first difference at byte %d" % (name, len(theirs), len(image), at))
            failed += 1
        else:
            print("ok: %s" % name)
    extra = sorted(set(got) - set(twins()))
    if extra:
        print("FAIL: printed but not made here: %s" % ", ".join(extra))
        failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] != "--twin":
        print("usage: config_images.py --twin PROGRAM", file=sys.stderr)
        sys.exit(2)
    sys.exit(check_twin(sys.argv[2]))
