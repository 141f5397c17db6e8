"""BRINDEXT.COM starts and exits 0 in every mode, with and without a
configuration file, and leaves C: untouched.

    python3 tests/dosbox/startup_scenarios.py path/to/BRINDEXT.COM
"""

import concurrent.futures
import os
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import dosbox_run  # noqa: E402

CONFIG_SIGNATURE = b"Brindlecom external protocol configuration file, version 1.0"
RECORD_COUNT = 15


def valid_config():
    """A well-formed BRINDEXT.DAT with every protocol slot undefined."""
    header = CONFIG_SIGNATURE + b"\r\n\x1a" + bytes(256)
    record = (b"       (Not defined)".ljust(27, b"\0") + b"N" + bytes(112)
              + b"YN" + bytes(112) + b"YN")
    assert len(header) == 319 and len(record) == 256
    data = header + record * RECORD_COUNT
    assert len(data) == 4159
    return data


TAILS = ["", "/U", "/D", "/B"]


def cases(program):
    for with_config in (False, True):
        for tail in TAILS:
            files = {"BRINDEXT.COM": program}
            if with_config:
                files["BRINDEXT.DAT"] = valid_config()
            name = "BRINDEXT.COM %s, %s" % (
                tail or "(no tail)",
                "valid BRINDEXT.DAT" if with_config else "no BRINDEXT.DAT")
            yield name, ("BRINDEXT.COM " + tail).strip(), files


def check(command, files):
    r = dosbox_run.run([command], files=files, timeout_s=20)
    why = r.problem()
    if not why and r.exit_codes != [0]:
        why = "exit code %s, want 0" % r.exit_codes[0]
    if not why and r.changes():
        why = "C: changed: " + ", ".join("%s %s" % c for c in r.changes())
    return r, why


def main(argv):
    if len(argv) != 2:
        print("usage: startup_scenarios.py path/to/BRINDEXT.COM", file=sys.stderr)
        return 2
    program = Path(argv[1])
    if not program.is_file():
        print("FAIL: no program at %s" % program)
        return 1
    todo = list(cases(program))
    workers = min(len(todo), os.cpu_count() or 2)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        futures = [(name, pool.submit(check, cmd, files))
                   for name, cmd, files in todo]
        for name, fut in futures:
            r, why = fut.result()
            if why:
                failed += 1
                print("FAIL: %s: %s (kept %s)" % (name, why, r.workdir))
            else:
                print("ok: %s (%.1f s)" % (name, r.duration_s))
                r.cleanup()
    print("%d passed, %d failed" % (len(todo) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
