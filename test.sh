#!/bin/sh
# Every test: the host tests on the simulated PC and the DOSBox scenarios.
set -e
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/build.sh"
cd "$top/build"
ctest -j "$(nproc)" --output-on-failure
