"""Makes BRINDEXT.ZIP, the program as DOS users receive it: BRINDEXT.COM,
its guide as BRINDEXT.TXT (scripts/guide_text.py), FILE_ID.DIZ, and the
demo (demo/demo.py) in DEMO\\.

    python3 scripts/release.py BUILD_DIR BRINDEXT.ZIP
"""

import sys
import zipfile
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(TOP / "scripts"))
sys.path.insert(0, str(TOP / "demo"))
import demo  # noqa: E402
import guide_text  # noqa: E402

# What a bulletin board lists: at most 10 lines of 45 characters.
FILE_ID = [
    "BRINDEXT %s - external file-transfer",
    "protocols for the Brindlecom communications",
    "program. Keeps up to 15 protocols (Zmodem,",
    "Kermit, ...), each a driver's command line",
    "with the port, speed, data bits, parity,",
    "stop bits and file names filled in. BRINDEXT",
    "/U or /D picks one, asks for the file and",
    "starts the driver. Guide: BRINDEXT.TXT; a",
    "demo: DEMO\\. Needs a 386 and DOS 3.0 or",
    "later.",
]

# The version as CMake's project() sets it, the one place it is written.
VERSION_KEY = "CMAKE_PROJECT_VERSION:STATIC="


def build_version(build):
    for line in (Path(build) / "CMakeCache.txt").read_text(encoding="utf-8").splitlines():
        if line.startswith(VERSION_KEY):
            return line[len(VERSION_KEY):]
    raise SystemExit("release: %s has no %s" % (Path(build) / "CMakeCache.txt", VERSION_KEY))


def file_id(version):
    lines = [FILE_ID[0] % version] + FILE_ID[1:]
    assert len(lines) <= 10 and all(len(line) <= 45 for line in lines), lines
    return lines


# A fixed date keeps the archive the same from build to build.
STAMP = (1994, 1, 1, 0, 0, 0)
# Readable by all once unpacked on Unix (with no mode stored, unzip gives 0600).
MODE = 0o644


def entry(name):
    info = zipfile.ZipInfo(name, STAMP)
    info.create_system = 3  # Unix, whose mode bits the high word holds
    info.external_attr = (0o100000 | MODE) << 16
    return info


def members(build):
    """[(name in the archive, bytes)], in the archive's order."""
    guide = guide_text.convert((TOP / "README.md").read_text(encoding="utf-8"))
    out = [("BRINDEXT.COM", (Path(build) / "BRINDEXT.COM").read_bytes()),
           ("BRINDEXT.TXT", guide_text.encode(guide)),
           ("FILE_ID.DIZ", guide_text.encode(file_id(build_version(build))))]
    out += [("DEMO/" + name, data) for name, data in sorted(demo.files(build).items())]
    return out


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    build, target = Path(argv[1]), Path(argv[2])
    entries = members(build)
    named = "BRINDEXT %s" % build_version(build)
    if named.encode("cp437") not in entries[1][1]:
        print("release: the guide does not say %r (README.md, above the pictures)" % named, file=sys.stderr)
        return 1
    long = [n + 1 for n, line in enumerate(entries[1][1].split(b"\r\n")) if len(line) > guide_text.WIDTH]
    if long:
        print("release: BRINDEXT.TXT has lines over %d columns: %s" % (guide_text.WIDTH, long), file=sys.stderr)
        return 1
    partial = target.with_suffix(".tmp")
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in entries:
            archive.writestr(entry(name), data, zipfile.ZIP_DEFLATED)
    partial.replace(target)
    for name, data in entries:
        print("%-18s %6d bytes" % (name.replace("/", "\\"), len(data)))
    print("%s: %d bytes" % (target.name, target.stat().st_size))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
