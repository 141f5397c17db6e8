"""Checks the DOSBox runner itself with two tiny stand-in programs.

    python3 tests/world_scenarios/runner_selftest.py BUILD_DIR [--world dosbox|dosboxx|freedos]
"""

import concurrent.futures
import sys
from pathlib import Path

sys.path[:0] = [str(Path(__file__).resolve().parents[1] / d) for d in ("worlds", "lib")]
import built  # noqa: E402
import dos_run  # noqa: E402
import dosboxx  # noqa: E402



def codes_case():
    # 255 then 0 proves each capture reads its own command, and NOPE.COM
    # (absent) must not inherit the 3 before it.
    r = dos_run.run(["EXITN.COM 3", "EXITN.COM 255", "EXITN.COM",
                        "EXITN.COM 3", "NOPE.COM"],
                    files={"EXITN.COM": built.program("EXITN.COM")}, timeout_s=30)
    want = [3, 255, 0, 3, None]
    if r.problem():
        return r, r.problem()
    if r.exit_codes != want:
        return r, "exit codes %r, want %r" % (r.exit_codes, want)
    return r, None


def path_case():
    # A program found through PATH, named with its extension, is not
    # mistaken for a missing one.
    r = dos_run.run(["EXITN.COM 7"], files={"TOOLS/EXITN.COM": built.program("EXITN.COM")},
                    env={"PATH": "C:\\TOOLS"}, machine="hercules",
                    timeout_s=30)
    if r.problem():
        return r, r.problem()
    if r.exit_codes != [7]:
        return r, "exit codes %r, want [7]" % r.exit_codes
    return r, None


def hang_case():
    r = dos_run.run(["HANG.COM"], files={"HANG.COM": built.program("HANG.COM")}, timeout_s=4)
    if not r.timed_out:
        return r, "hanging program not reported as timed out"
    if r.duration_s > 15:
        return r, "kill took too long: %.1f s" % r.duration_s
    if r.exit_codes != [None]:
        return r, "exit codes %r after a hang, want [None]" % r.exit_codes
    return r, None


def retry_case():
    # Only DOSBox-X's known aborts are run again: in LOADFIX, and the bad
    # table index in DOS_Canonicalize; never one while the folders were
    # being given back.
    def report(error, **more):
        return dict({"ended": "error", "error": error}, **more)
    frames = "\n    at wasm://wasm/01dfaf9a:%s:0x3f80df"
    unreachable, table = "RuntimeError: unreachable", "RuntimeError: table index is out of bounds"
    decisions = [
        (report(unreachable + frames % "LOADFIX::Run()"), "LOADFIX"),
        (report(unreachable + frames % "DOS_Shell::CMD_CLS(char*)"), None),
        (report("TypeError: x is undefined" + frames % "LOADFIX::Run()"), None),
        ({"ended": "timeout", "error": unreachable + frames % "LOADFIX::Run()"}, None),
        (report(table + frames % "DOS_Canonicalize(char const*, char*)"), "DOS_Canonicalize"),
        (report(table + frames % "DOS_Shell::CMD_IF(char*)"), None),
        (report(unreachable + frames % "DOS_Canonicalize(char const*, char*)"), None),
        (report(table + frames % "DOS_Canonicalize(char const*, char*)", returning=True), None),
    ]
    for given, want in decisions:
        got = dosboxx.known_abort(given)
        if (got and got[1]) != want:
            return None, "retry of %r: %s, want %s" % (given, got, want)
    return None, None


def main(argv):
    dos_run.program_dir(argv, ["EXITN.COM", "HANG.COM"])
    cases = {"exit codes": codes_case, "PATH lookup": path_case,
             "timeout": hang_case, "DOSBox-X retries only its known aborts": retry_case}
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(len(cases)) as pool:
        futures = {name: pool.submit(fn) for name, fn in cases.items()}
        for name, fut in futures.items():
            r, why = fut.result()
            if why:
                failed += 1
                print("FAIL: %s: %s%s" % (name, why, " (kept %s)" % r.workdir if r else ""))
            else:
                print("ok: %s%s" % (name, " (%.1f s)" % r.duration_s if r else ""))
                if r:
                    r.cleanup()
    print("%d passed, %d failed" % (len(cases) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
