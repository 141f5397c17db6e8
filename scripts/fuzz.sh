#!/bin/sh
# Runs the libFuzzer targets that the build put in build/fuzz, all at once,
# each for SECONDS, and says how many inputs each tried. Exits non-zero when
# any found a fault; the input that did is left in build/fuzz/findings/.
#
#   scripts/fuzz.sh SECONDS [TARGET ...]     (default: every *_fuzz target)
#
# New inputs go to build/fuzz/corpus/TARGET and are kept between runs; the
# seeds and the kept regression inputs in tests/fuzz are read, never written.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BRINDEXT_BUILD:-$top/build}
seconds=${1:?usage: scripts/fuzz.sh SECONDS [TARGET ...]}
shift
if [ $# -eq 0 ]; then
    set -- $(cd "$top/tests/fuzz" && ls *_fuzz.cpp | sed 's/\.cpp$//')
fi
mkdir -p "$build/fuzz/findings" "$build/fuzz/logs"
pids=""
for target in "$@"; do
    [ -x "$build/fuzz/$target" ] || { echo "$target: not built (run scripts/build.sh)"; exit 2; }
    mkdir -p "$build/fuzz/corpus/$target"
    regressions="$top/tests/fuzz/regressions/$target"
    [ -d "$regressions" ] || regressions=""
    "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$build/fuzz/findings/$target-" \
        "$build/fuzz/corpus/$target" "$top/tests/fuzz/corpus/$target" $regressions \
        >"$build/fuzz/logs/$target.log" 2>&1 &
    pids="$pids $!:$target"
done
status=0
for entry in $pids; do
    pid=${entry%%:*}
    target=${entry#*:}
    if wait "$pid"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz/logs/$target.log")
        echo "$target: $runs executions in ${seconds} s, no fault"
    else
        status=1
        echo "$target: FAULT (log: $build/fuzz/logs/$target.log)"
        grep -a -E "ERROR|invariant|simulated PC|runtime error|Test unit written" "$build/fuzz/logs/$target.log" | head -5
    fi
done
exit $status
