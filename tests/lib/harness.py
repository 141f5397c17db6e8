"""The cases of a scenario script: run in parallel, one line each, and a
count at the end.

    sys.exit(harness.run_cases([("what it checks", check), ...]))

A check returns None on success, or a reason; it may return (reason,
result) to have a failed run's folder kept and named. A check that cannot
run on this machine raises Skip.
"""

import concurrent.futures
import os


class Skip(Exception):
    """Raised by a case that cannot run on this machine; reported, not failed."""


def run_cases(cases):
    """Runs (name, check) pairs in parallel threads. Prints one line per case
    and the closing count; returns the process exit code."""
    # The cores this process may use (taskset), not the machine's: more
    # emulators than cores only make each one late.
    workers = max(1, min(len(cases), len(os.sched_getaffinity(0))))
    failed = skipped = 0
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        futures = [(name, pool.submit(check)) for name, check in cases]
        for name, future in futures:
            try:
                outcome = future.result()
            except Skip as why:
                skipped += 1
                print("skipped: %s: %s" % (name, why))
                continue
            result = None
            if isinstance(outcome, tuple):
                outcome, result = outcome
            if outcome:
                failed += 1
                kept = " (kept %s)" % result.workdir if result else ""
                print("FAIL: %s: %s%s" % (name, outcome, kept))
            else:
                print("ok: %s" % name)
                if result:
                    result.cleanup()
    passed = len(cases) - failed - skipped
    print("%d passed, %d failed, %d skipped" % (passed, failed, skipped))
    return 1 if failed else 0
