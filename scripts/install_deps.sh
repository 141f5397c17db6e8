#!/bin/sh
# Installs what the build, the program and the tests need on a Debian
# machine, with apt-get (through sudo when not root), and DOSBox-X, the npm
# package pinned in tests/dosbox/x. Quiet when all is there.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
packages="g++ cmake make binutils libgtest-dev dosbox python3 nasm console-data pkg-config libtermkey-dev libunibilium-dev tmux clang libfuzzer-14-dev"
# FreeDOS in QEMU: the emulator, and the tools that make and read its disks.
packages="$packages qemu-system-x86 mtools dosfstools"
# Node (with npm) may come from elsewhere than Debian: only a missing one is installed.
command -v npm >/dev/null || packages="$packages nodejs npm"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
    echo "installing:$missing"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing >/dev/null
fi
x="$top/tests/dosbox/x"
want=$(sed -n 's/.*"emulators": "\(.*\)".*/\1/p' "$x/package.json")
have=$(sed -n 's/^  "version": "\(.*\)",$/\1/p' "$x/node_modules/emulators/package.json" 2>/dev/null || true)
if [ "$want" != "$have" ]; then
    echo "installing: DOSBox-X (npm ci in tests/dosbox/x)"
    (cd "$x" && npm ci --quiet --no-audit --no-fund >/dev/null)
fi
