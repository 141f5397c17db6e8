"""Whether a world of the tests is set up on this machine: the DOS worlds
(dosbox, dosboxx, freedos), tmux (the terminal scenarios) or fuzz (the
libFuzzer build of the fuzz targets).

    python3 tests/worlds/set_up.py BUILD_DIR WORLD

Exit 0 when it is. When it is not, one line says why; in CI ($CI set and
not "false", as .ci/run sets it) that is a failure, exit 1, so that CI
cannot pass short of a world; elsewhere it is a skip, exit 77 (CTest's
SKIP_RETURN_CODE), so that a developer's machine may go without one.
"""

import os
import shutil
import subprocess
import sys
from pathlib import Path

TOP = Path(__file__).resolve().parents[2]
sys.path[:0] = [str(TOP / "tests" / d) for d in ("worlds", "lib")]
import built  # noqa: E402
import dos_run  # noqa: E402

SKIPPED = 77


def in_ci():
    return os.environ.get("CI", "").lower() not in ("", "0", "false")


def dos_world(name):
    def why_not(build):
        why = dos_run.WORLDS[name].available()
        if why:
            return why
        try:
            built.program("KEYFEED.COM")
        except FileNotFoundError as missing:
            return "%s (nasm missing?)" % missing
        return None
    return why_not


def tmux(build):
    if not shutil.which("tmux"):
        return "no tmux on PATH"
    if not (build / "brindext").is_file():
        return "no brindext in %s (libtermkey or unibilium missing?)" % build
    return None


def fuzz(build):
    """Every target built, and each takes its seeds and regressions once
    (-runs=0: no fuzzing, the same run every time)."""
    for source in sorted((TOP / "tests" / "fuzz").glob("*_fuzz.cpp")):
        target = build / "fuzz" / source.stem
        if not target.is_file():
            return "no %s (clang++ or libFuzzer missing?)" % target
        inputs = [TOP / "tests" / "fuzz" / kind / source.stem for kind in ("corpus", "regressions")]
        findings = build / "fuzz" / "findings"
        findings.mkdir(parents=True, exist_ok=True)
        ran = subprocess.run([str(target), "-runs=0", "-artifact_prefix=%s/%s-" % (findings, source.stem)]
                             + [str(p) for p in inputs if p.is_dir()], capture_output=True, text=True)
        if ran.returncode != 0:
            print(ran.stderr[-2000:])
            return "%s failed on its seeds and regressions" % source.stem
    return None


CHECKS = {"dosbox": dos_world("dosbox"), "dosboxx": dos_world("dosboxx"),
          "freedos": dos_world("freedos"), "tmux": tmux, "fuzz": fuzz}


def main(argv):
    if len(argv) != 3 or argv[2] not in CHECKS:
        print("usage: set_up.py BUILD_DIR %s" % "|".join(CHECKS), file=sys.stderr)
        return 2
    build = Path(argv[1]).resolve()
    built.use(build)
    why = CHECKS[argv[2]](build)
    if why is None:
        print("%s: set up" % argv[2])
        return 0
    if in_ci():
        print("FAIL: %s is not set up, and CI runs every world: %s" % (argv[2], why))
        return 1
    print("skipped: %s is not set up on this machine: %s" % (argv[2], why))
    return SKIPPED


if __name__ == "__main__":
    sys.exit(main(sys.argv))
