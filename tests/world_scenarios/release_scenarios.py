"""BRINDEXT.ZIP as a DOS user gets it: what it holds, texts that TYPE and
MORE show as they are, and the demo run from the unpacked archive: DEMO.BAT
loads the stand-in host, BRINDEXT /U with the demo's Zmodem starts
DEMODRV.COM, whose screen shows the tail and the port it was given.

    python3 tests/world_scenarios/release_scenarios.py BUILD_DIR [--world W]
"""

import re
import sys
import zipfile
from pathlib import Path

TOP = Path(__file__).resolve().parents[2]
sys.path[:0] = [str(Path(__file__).resolve().parents[1] / d) for d in ("worlds", "lib")]
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts"))
import dos_run  # noqa: E402
import guide_text  # noqa: E402
import harness  # noqa: E402
import release  # noqa: E402
import scenario_file  # noqa: E402
import screen_dump  # noqa: E402

MEMBERS = {"BRINDEXT.COM", "BRINDEXT.TXT", "FILE_ID.DIZ", "DEMO/DEMO.BAT", "DEMO/BRINDEXT.DAT",
           "DEMO/HOSTSTUB.COM", "DEMO/DEMODRV.COM", "DEMO/XMDRV.COM", "DEMO/HELLO.TXT", "DEMO/NOTES.TXT",
           "DEMO/REPORT.DOC"}


def text_problem(name, data, most_lines, most_columns):
    """Why `data` is no DOS text of at most that many lines and columns, or None."""
    if not data.endswith(b"\r\n"):
        return "%s does not end with CR LF" % name
    lines = data[:-2].split(b"\r\n")
    bare = [n + 1 for n, line in enumerate(lines) if b"\n" in line or b"\r" in line]
    long = [n + 1 for n, line in enumerate(lines) if len(line) > most_columns]
    control = [n + 1 for n, line in enumerate(lines) if any(b < 0x20 for b in line)]
    if bare or long or control:
        return "%s: lines with a bare CR or LF %s, over %d columns %s, with control codes %s" % (
            name, bare[:5], most_columns, long[:5], control[:5])
    if most_lines and len(lines) > most_lines:
        return "%s has %d lines, at most %d" % (name, len(lines), most_lines)
    return None


def check_contents(build):
    with zipfile.ZipFile(build / "BRINDEXT.ZIP") as archive:
        names = set(archive.namelist())
        if names != MEMBERS:
            return "the archive holds %s; missing %s, extra %s" % (
                sorted(names), sorted(MEMBERS - names), sorted(names - MEMBERS))
        if archive.read("BRINDEXT.COM") != (build / "BRINDEXT.COM").read_bytes():
            return "BRINDEXT.COM in the archive is not the one built"
        modes = {i.filename: oct(i.external_attr >> 16 & 0o777) for i in archive.infolist()
                 if i.external_attr >> 16 & 0o777 != 0o644}
        if modes:
            return "members not readable by all (0644) once unpacked: %s" % modes
        guide, diz = archive.read("BRINDEXT.TXT"), archive.read("FILE_ID.DIZ")
    for problem in (text_problem("BRINDEXT.TXT", guide, 0, 79), text_problem("FILE_ID.DIZ", diz, 10, 45)):
        if problem:
            return problem
    text = guide.decode("cp437")
    leftovers = [mark for mark in ("](", "**", "`", "<br>", "|---") if mark in text]
    if leftovers:
        return "BRINDEXT.TXT keeps markup: %s" % leftovers
    named = "BRINDEXT %s" % release.build_version(build)
    missing = [words for words in ("SETUP MODE", "TRANSFER MODE", "%B", "F10 or Esc", "IF ERRORLEVEL",
                                   named) if words not in text]
    if missing:
        return "BRINDEXT.TXT lacks %s" % missing
    # For DOS users: nothing of Linux, the terminal program or the tests, and
    # no file the archive does not hold (it has no pictures).
    foreign = [words for words in ("run.sh", "test.sh", "README", "Linux", "build/", "/tmp", "work/", "<!--",
                                   "terminal", "brindext", "tmux", "DOSBox", "QEMU", "FreeDOS", "Picture",
                                   ".png") if words in text]
    if foreign:
        return "BRINDEXT.TXT names %s" % foreign
    problem = examples_problem(text.split("\r\n"))
    if problem:
        return problem
    if not diz.startswith(named.encode("cp437") + b" "):
        return "FILE_ID.DIZ starts %r, not with %r" % (diz[:40], named)
    return None


def examples_problem(lines):
    """Every example of the README's DOS guide whole in BRINDEXT.TXT: a line
    of a code block as a line, and code in the text on one line, quoted
    where blanks begin or end it."""
    guide = (TOP / "README.md").read_text(encoding="utf-8").split("\n" + guide_text.END_OF_GUIDE)[0]
    guide = guide_text.SKIPPED.sub("", guide)
    blocks = [line.rstrip() for line in guide.split("\n") if line.startswith("    ") and line.strip()]
    missing = [line for line in blocks if line not in lines]
    if missing:
        return "BRINDEXT.TXT lacks the example lines %s" % missing
    broken = []
    for span in re.findall(r"`([^`]+)`", guide):
        span = span.replace("\\|", "|")
        if span != span.strip():
            span = '"%s"' % span
        if not any(span in line for line in lines):
            broken.append(span)
    if broken:
        return "BRINDEXT.TXT lacks, or breaks across lines, %s" % broken
    return None


def run_demo(build):
    """The unpacked archive as C:; the demo from C:\\DEMO."""
    with zipfile.ZipFile(build / "BRINDEXT.ZIP") as archive:
        unpacked = {name: archive.read(name) for name in archive.namelist()}
    keys = scenario_file.parse_keys('"a", "HELLO.TXT", Enter, snap, Enter')
    r = dos_run.run(["CD DEMO", "CALL DEMO.BAT", "Y:\\KEYFEED.COM Y:\\KEYS.BIN Y:\\SNAP", "BRINDEXT.COM /U"],
                    files=unpacked, settings=dos_run.SERIAL_PORTS, timeout_s=60,
                    runner_files={"KEYS.BIN": scenario_file.key_bytes(keys),
                                  "KEYFEED.COM": (build / "KEYFEED.COM").read_bytes()})
    if r.problem():
        return r.problem(), r
    if r.exit_codes[2:] != [0, 0]:
        return "exit codes of KEYFEED and BRINDEXT /U: %r, want [0, 0]" % r.exit_codes[2:], r
    if not (r.folder / "DEMO" / "BRINDEXT.COM").is_file():
        return "DEMO.BAT did not copy BRINDEXT.COM into DEMO", r
    snap = r.runner_dir / "SNAP0001.BIN"
    if not snap.is_file():
        return "the demo driver never waited for its key", r
    screen = "\n".join(line.rstrip() for line in screen_dump.read(snap).text)
    for want in ("[ ZMODEM SEND -c2 -b2400 -l7E1 HELLO.TXT]", "COM2 (2F8h): 2400,7E1",
                 "Press a key to go back to BRINDEXT."):
        if want not in screen:
            return "the demo driver's screen lacks %r:\n%s" % (want, screen), r
    return None, r


def main():
    build = dos_run.program_dir(sys.argv, ["BRINDEXT.ZIP", "BRINDEXT.COM", "KEYFEED.COM"])
    return harness.run_cases([
        ("BRINDEXT.ZIP holds the program, its guide, FILE_ID.DIZ and the demo", lambda: check_contents(build)),
        ("the demo from the unpacked archive: BRINDEXT /U starts DEMODRV with the host's port",
         lambda: run_demo(build)),
    ])


if __name__ == "__main__":
    sys.exit(main())
