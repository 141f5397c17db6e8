#!/bin/sh
# Installs what the named worlds need on a Debian machine, with apt-get
# (through sudo when not root). Quiet when all is there.
#   scripts/install_deps.sh [WORLD ...]
#     terminal  brindext in this terminal (./run.sh)
#     demo      the demo's drivers and stand-in host (--demo), and lrzsz for
#               slot D's transfers with this machine
#     dosbox    BRINDEXT.COM in a DOSBox window (./run.sh --dosbox)
#     freedos   BRINDEXT.COM on FreeDOS in QEMU (./run.sh --freedos)
#     tests     everything ./test.sh runs: all of the above, the fuzzers,
#               tmux, the pictures' fonts, the convention checkers (pyflakes,
#               clang-format) and DOSBox-X (the npm package
#               pinned in tests/worlds/x, with npm ci); the default
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
[ $# -gt 0 ] || set -- tests
# Every world builds with CMake, which looks for GoogleTest and Python.
packages="g++ cmake make binutils pkg-config python3 libgtest-dev"
dosbox_x=0
for world in "$@"; do
    case "$world" in
    terminal) packages="$packages libtermkey-dev libunibilium-dev" ;;
    demo) packages="$packages nasm lrzsz" ;;
    dosbox) packages="$packages dosbox" ;;
    freedos) packages="$packages qemu-system-x86 mtools dosfstools nasm" ;;
    tests)
        packages="$packages libtermkey-dev libunibilium-dev nasm dosbox tmux console-data clang libfuzzer-14-dev"
        packages="$packages qemu-system-x86 mtools dosfstools pyflakes3 clang-format git lrzsz"
        # Node (with npm) may come from elsewhere than Debian: only a missing one is installed.
        command -v npm >/dev/null || packages="$packages nodejs npm"
        dosbox_x=1 ;;
    *) echo "install_deps.sh: no world $world (terminal, demo, dosbox, freedos, tests)" >&2; exit 2 ;;
    esac
done
missing=""
for p in $packages; do
    case " $missing " in *" $p "*) continue ;; esac
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
    echo "installing:$missing" >&2
    $sudo apt-get update -qq
    # shellcheck disable=SC2086  # a list of package names
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing >/dev/null
fi
[ $dosbox_x -eq 1 ] || exit 0
x="$top/tests/worlds/x"
want=$(sed -n 's/.*"emulators": "\(.*\)".*/\1/p' "$x/package.json")
have=$(sed -n 's/^  "version": "\(.*\)",$/\1/p' "$x/node_modules/emulators/package.json" 2>/dev/null || true)
if [ "$want" != "$have" ]; then
    echo "installing: DOSBox-X (npm ci in tests/worlds/x)" >&2
    (cd "$x" && npm ci --quiet --no-audit --no-fund >/dev/null)
fi
