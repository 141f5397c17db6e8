#!/bin/sh
# Installs what the build, the program and the tests need on a Debian
# machine, with apt-get (through sudo when not root). Quiet when all is there.
set -e
packages="g++ cmake make binutils libgtest-dev dosbox python3 nasm console-data clang libfuzzer-14-dev"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
echo "installing:$missing"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing >/dev/null
