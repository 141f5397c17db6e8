"""BRINDEXT.COM in transfer mode without a resident host ends at once with
exit code 0, with and without a configuration file, and leaves C: untouched.
(Setup mode waits for keys: its scenarios are screen scenarios.)

    python3 tests/dosbox/startup_scenarios.py BUILD_DIR
"""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import dosbox_run  # noqa: E402
import config_images  # noqa: E402

TAILS = ["/U", "/D", "/U /B", "/D/B"]


def cases(program):
    for with_config in (False, True):
        for tail in TAILS:
            files = {"BRINDEXT.COM": program}
            if with_config:
                files["BRINDEXT.DAT"] = config_images.defaults()
            name = "BRINDEXT.COM %s, %s" % (
                tail or "(no tail)",
                "valid BRINDEXT.DAT" if with_config else "no BRINDEXT.DAT")
            command = ("BRINDEXT.COM " + tail).strip()
            yield name, (lambda command=command, files=files: check(command, files))


def check(command, files):
    r = dosbox_run.run([command], files=files, timeout_s=20)
    why = r.problem()
    if not why and r.exit_codes != [0]:
        why = "exit code %s, want 0" % r.exit_codes[0]
    if not why and r.changes():
        why = "C: changed: " + ", ".join("%s %s" % c for c in r.changes())
    return why, r


if __name__ == "__main__":
    build = dosbox_run.program_dir(sys.argv, ["BRINDEXT.COM"])
    sys.exit(dosbox_run.run_cases(list(cases(build / "BRINDEXT.COM"))))
