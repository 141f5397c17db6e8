"""Writes the BRINDEXT.DAT fixture of the transfer scenarios,
tests/scenarios/data/transfer.dat; with --check, only says whether the
committed file is what this script makes.

    python3 tests/lib/transfer_fixtures.py [--check]

Slots (XFER is CHILD.COM under another name in the scenarios). The names
that slot C asks for come third, out of the FCBs: DOSBox's 29h takes a
backslash into the name where DOS ends the name there, so the FCBs of a
path differ between DOSBox and the sim (which does as DOS does).
    A  Macros      send XFER %C %B %D%P%S
    B  Lower case  send XFER %D%p%S 100%% %X %$
    C  Ask name    send and receive XFER %C %B %F, names checked
    D  Global      send XFER %F, global filenames allowed
    E  Missing     send NOPE %B: no such program
    F  Unfriendly  send XFER UART PIC VECT, friendly N
    G  Friendly    the same, friendly Y
    H-O            not defined
"""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import config_images as images  # noqa: E402

TARGET = Path(__file__).resolve().parent.parent / "scenarios" / "data" / "transfer.dat"


def transfer_image():
    scramble = b"XFER UART PIC VECT"
    slots = [
        images.record(b"Macros", b"XFER %C %B %D%P%S"),
        images.record(b"Lower case", b"XFER %D%p%S 100%% %X %$"),
        images.record(b"Ask name", b"XFER %C %B %F", b"XFER %C %B %F"),
        images.record(b"Global", b"XFER %F", send_flags=b"YY"),
        images.record(b"Missing", b"NOPE %B"),
        images.record(b"Unfriendly", scramble, friendly=b"N"),
        images.record(b"Friendly", scramble, friendly=b"Y"),
    ]
    return images.table(*slots)


def main(argv):
    image = transfer_image()
    if "--check" in argv:
        same = TARGET.is_file() and TARGET.read_bytes() == image
        print("%s is %s" % (TARGET.name, "up to date" if same else "stale: run without --check"))
        return 0 if same else 1
    TARGET.write_bytes(image)
    print("wrote %s (%d bytes)" % (TARGET, len(image)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
