"""Fills a folder with the demo of transfer mode: the stand-in resident
host, the demo driver, a BRINDEXT.DAT whose protocols call that driver, a
few files to send, and DEMO.BAT, which loads the host and says what to
type next.

    python3 demo/demo.py BUILD_DIR FOLDER

BUILD_DIR holds HOSTSTUB.COM, DEMODRV.COM and XMDRV.COM (and BRINDEXT.COM,
which is copied too when it is there: the release leaves it one folder up).
"""

import sys
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(TOP / "tests" / "lib"))
import config_images as images  # noqa: E402

# The host's port and settings: DEMO.BAT, the screen's words and the guide say the same.
HOST_PORT = "2"
HOST_SETTING = "7E1"
HOST_BAUD = "2400"

# %X is the folder that holds BRINDEXT.DAT, so the driver is found from anywhere.
DRIVER = b"%XDEMODRV.COM "
PROTOCOLS = [
    images.record(b"Zmodem (demo)",
                  DRIVER + b"ZMODEM SEND -c%C -b%B -l%D%P%S %F",
                  DRIVER + b"ZMODEM RECEIVE -c%C -b%B -l%D%P%S %f"),
    images.record(b"Kermit (demo)",
                  DRIVER + b"KERMIT -l COM%C -b %B -p %p -s %F",
                  DRIVER + b"KERMIT -l COM%C -b %B -p %p -r -a %F", friendly=b"Y"),
    images.record(b"Batch send (demo)",
                  DRIVER + b"ZMODEM SEND -c%C -b%B %F",
                  DRIVER + b"ZMODEM RECEIVE -c%C -b%B", send_flags=b"YY", receive_flags=b"NN"),
    # XMDRV, the tests' own driver, moves real files: YMODEM, so that names
    # travel both ways. The line runs at 115200 8N1 whatever the host's
    # setting: DOSBox paces a line by its speed.
    images.record(b"YMODEM (test driver)",
                  b"%XXMDRV.COM SB -c%C -b115200 -l8N1 %F",
                  b"%XXMDRV.COM RB -c%C -b115200 -l8N1", send_flags=b"YY", receive_flags=b"NN"),
]

SAMPLES = {
    "HELLO.TXT": "Hello from the BRINDEXT demo.",
    "NOTES.TXT": "A second file, so that *.TXT gives the picker a choice.",
    "REPORT.DOC": "A file that *.TXT does not match.",
}


def dos_text(lines):
    return ("\r\n".join(lines) + "\r\n").encode("cp437")


def demo_bat():
    return dos_text([
        "@ECHO OFF",
        "REM The demo of BRINDEXT's transfer mode: a stand-in host, then BRINDEXT /U or /D.",
        "IF EXIST BRINDEXT.COM GOTO HOST",
        "ECHO Copying ..\\BRINDEXT.COM here, for the demo.",
        "COPY ..\\BRINDEXT.COM . >NUL",
        ":HOST",
        "HOSTSTUB %s S%s %s" % (HOST_PORT, HOST_SETTING, HOST_BAUD),
        "IF ERRORLEVEL 1 GOTO END",
        "ECHO.",
        "ECHO A stand-in for the communications program is now resident on",
        "ECHO COM%s at %s baud, %s. Its protocols call DEMODRV, a demo driver" % (
            HOST_PORT, HOST_BAUD, HOST_SETTING),
        "ECHO that shows what it was given and transfers nothing; D calls XMDRV,",
        "ECHO a test driver that moves real files (YMODEM) when COM%s is a line" % HOST_PORT,
        "ECHO to another machine. Type",
        "ECHO.",
        "ECHO     BRINDEXT /U     to send a file (try *.TXT at the file prompt)",
        "ECHO     BRINDEXT /D     to receive one",
        "ECHO     BRINDEXT        to see or change the protocols (setup mode)",
        "ECHO.",
        ":END",
    ])


def config():
    return images.table(*PROTOCOLS)


def files(build):
    """{name: bytes} of the demo folder."""
    build = Path(build)
    out = {"BRINDEXT.DAT": config(), "DEMO.BAT": demo_bat(),
           "HOSTSTUB.COM": (build / "HOSTSTUB.COM").read_bytes(),
           "DEMODRV.COM": (build / "DEMODRV.COM").read_bytes(),
           "XMDRV.COM": (build / "XMDRV.COM").read_bytes()}
    out.update({name: dos_text([text]) for name, text in SAMPLES.items()})
    return out


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    build, folder = Path(argv[1]), Path(argv[2])
    folder.mkdir(parents=True, exist_ok=True)
    contents = files(build)
    if (build / "BRINDEXT.COM").is_file():
        contents["BRINDEXT.COM"] = (build / "BRINDEXT.COM").read_bytes()
    for name, data in contents.items():
        (folder / name).write_bytes(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
