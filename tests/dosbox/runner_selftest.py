"""Checks the DOSBox runner itself with two tiny stand-in programs.

    python3 tests/dosbox/runner_selftest.py [--world dosbox|dosboxx]
"""

import concurrent.futures
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import dosbox_run  # noqa: E402

# EXITN.COM exits with the first decimal number in its tail (0 if none):
#     mov si,81h / xor bx,bx
#   skip: lodsb / cmp al,0Dh / je done / cmp al,'0' / jb skip / cmp al,'9' / ja skip
#   num: sub al,'0' / mov cl,al / mov ax,bx / mov dx,10 / mul dx / add al,cl
#        mov bx,ax / lodsb / cmp al,'0' / jb done / cmp al,'9' / jbe num
#   done: mov al,bl / mov ah,4Ch / int 21h
EXITN = bytes.fromhex(
    "be810031dbac3c0d74203c3072f73c3977f32c3088c189d8ba0a00f7e200"
    "c889c3ac3c3072043c3976e888d8b44ccd21")
HANG = bytes.fromhex("ebfe")  # jmp $


def codes_case():
    # 255 then 0 proves each capture reads its own command, and NOPE.COM
    # (absent) must not inherit the 3 before it.
    r = dosbox_run.run(["EXITN.COM 3", "EXITN.COM 255", "EXITN.COM",
                        "EXITN.COM 3", "NOPE.COM"],
                       files={"EXITN.COM": EXITN}, timeout_s=30)
    want = [3, 255, 0, 3, None]
    if r.problem():
        return r, r.problem()
    if r.exit_codes != want:
        return r, "exit codes %r, want %r" % (r.exit_codes, want)
    return r, None


def path_case():
    # A program found through PATH, named with its extension, is not
    # mistaken for a missing one.
    r = dosbox_run.run(["EXITN.COM 7"], files={"TOOLS/EXITN.COM": EXITN},
                       env={"PATH": "C:\\TOOLS"}, machine="hercules",
                       timeout_s=30)
    if r.problem():
        return r, r.problem()
    if r.exit_codes != [7]:
        return r, "exit codes %r, want [7]" % r.exit_codes
    return r, None


def hang_case():
    r = dosbox_run.run(["HANG.COM"], files={"HANG.COM": HANG}, timeout_s=4)
    if not r.timed_out:
        return r, "hanging program not reported as timed out"
    if r.duration_s > 15:
        return r, "kill took too long: %.1f s" % r.duration_s
    if r.exit_codes != [None]:
        return r, "exit codes %r after a hang, want [None]" % r.exit_codes
    return r, None


def retry_case():
    # Only DOSBox-X's abort inside its own LOADFIX is run again.
    def report(error):
        return {"ended": "error", "error": error}
    frames = "\n    at wasm://wasm/01dfaf9a:%s:0x3f80df"
    decisions = [
        (report("RuntimeError: unreachable" + frames % "LOADFIX::Run()"), True),
        (report("RuntimeError: unreachable" + frames % "DOS_Shell::CMD_CLS(char*)"), False),
        (report("TypeError: x is undefined" + frames % "LOADFIX::Run()"), False),
        ({"ended": "timeout", "error": "RuntimeError: unreachable" + frames % "LOADFIX::Run()"},
         False),
    ]
    for given, want in decisions:
        if dosbox_run.x_abort_in_loadfix(given) != want:
            return None, "retry of %r: %s, want %s" % (given, not want, want)
    return None, None


def main(argv):
    if argv[1:2] == ["--world"]:
        dosbox_run.use_world(argv[2])
    cases = {"exit codes": codes_case, "PATH lookup": path_case,
             "timeout": hang_case, "DOSBox-X retries only its abort in LOADFIX": retry_case}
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
