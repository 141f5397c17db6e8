"""Byte images of BRINDEXT.DAT for the scenarios."""

HEADER = (b"Brindlecom external protocol configuration file, version 1.0"
          + b"\r\n\x1a" + bytes(256))
assert len(HEADER) == 319


def record(name, send=b"", receive=b"", friendly=b"N", send_flags=b"YN",
           receive_flags=b"YN"):
    """One slot; the flags are "name required" then "global filenames
    allowed"."""
    r = bytearray(256)
    r[0:len(name)] = name
    r[27:28] = friendly
    r[28:28 + len(send)] = send
    r[140:142] = send_flags
    r[142:142 + len(receive)] = receive
    r[254:256] = receive_flags
    return bytes(r)


DEFAULT_RECORD = record(b"       (Not defined)")


def table(*records):
    """A whole file: the header, `records` from slot A on, then defaults."""
    assert len(records) <= 15
    return HEADER + b"".join(records) + DEFAULT_RECORD * (15 - len(records))


def defaults():
    return table()


def lettered():
    """A valid file whose 15 records tell their slots apart."""
    return table(*(record(b"Protocol " + bytes([c]), b"SEND " + bytes([c]), b"RECV " + bytes([c]))
                   for c in b"ABCDEFGHIJKLMNO"))


def with_name(image, slot, name):
    """`image` with the first bytes of slot's name overwritten by name + NUL,
    as the editors leave it."""
    at = 319 + slot * 256
    data = bytearray(image)
    data[at:at + len(name) + 1] = name + b"\0"
    return bytes(data)
