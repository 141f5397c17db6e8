"""The core check refuses each way in which the resident core can reach
code above its end: the deliberately wrong builds of faults.cpp, FAULT.COM
and FAULT.COM.elf in the build for each fault, must fail
platform/dos/check_core.py with a line that names the place in the core
and the code it reaches.

    python3 tests/core_check/core_check_test.py BUILD_DIR
"""

import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

TOP = Path(__file__).resolve().parents[2]
CHECK = TOP / "platform" / "dos" / "check_core.py"
# The build of each fault, and what the check's line must name: the place
# in the core, then the code above it.
FAULTS = [
    ("a direct call", "FDIRECT.COM", "calls_above", "above_the_core"),
    ("an address in the core's data", "FDATA.COM", "hook_above", "above_the_core"),
    ("a routine handed to the core", "FROUTINE.COM", "CoreRoutineRecord", "above_the_core"),
    ("a far jump through a target above the core", "FJUMP.COM", "jumps_through_above",
     "target_above"),
]


def refused(build, com, place, target):
    """None when the check refuses the build with the expected line."""
    with tempfile.TemporaryDirectory() as scratch:
        copy = Path(scratch) / com
        shutil.copy(build / com, copy)  # the check removes a refused .COM
        out = subprocess.run([sys.executable, str(CHECK), str(build / (com + ".elf")), str(copy)],
                             capture_output=True, text=True)
    lines = out.stdout.splitlines()
    if out.returncode != 1:
        return "exit code %d, want 1 (%r)" % (out.returncode, lines)
    if not any(place in line and target in line for line in lines):
        return "no line names %s and %s: %r" % (place, target, lines)
    return None


def main():
    build = Path(sys.argv[1])
    failed = 0
    for name, com, place, target in FAULTS:
        problem = refused(build, com, place, target)
        print("%s: %s" % ("FAIL" if problem else "ok", name) + (": " + problem if problem else ""))
        failed += problem is not None
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
