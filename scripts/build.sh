#!/bin/sh
# Configures and builds both builds into build/: BRINDEXT.COM and the host tests.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install_deps.sh"
cmake -S "$top" -B "$top/build" >/dev/null
cmake --build "$top/build" -j "$(nproc)"
