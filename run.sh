#!/bin/sh
# Runs BRINDEXT with FOLDER (default ./work) as drive C: and the current
# directory, where setup mode keeps BRINDEXT.DAT.
#   ./run.sh [FOLDER] [OPTIONS]            brindext, in this terminal
#   ./run.sh --dosbox [FOLDER] [OPTIONS]   the real BRINDEXT.COM in a DOSBox window
#   ./run.sh --freedos [FOLDER] [OPTIONS]  the real BRINDEXT.COM on FreeDOS in QEMU,
#                                          in this terminal; FOLDER is copied to C:
#                                          and what the run changed copied back
# OPTIONS are the program's (/B, /U, /D); an argument that begins with / is
# one of them, never the folder (an absolute folder goes as --folder DIR).
# --host COMn:BAUD,DPS goes to brindext, for a dry run of /U or /D.
# --demo runs in a fresh scratch folder holding the demo (demo/): its
# BRINDEXT.DAT, driver and files; in DOSBox its stand-in host is loaded
# first, in the terminal the host is COM2:2400,7E1 unless --host says else.
set -e
top=$(cd "$(dirname "$0")" && pwd)
dosbox=0
freedos=0
demo=0
folder=""
host=""
options=""
while [ $# -gt 0 ]; do
    case "$1" in
    --dosbox) dosbox=1 ;;
    --freedos) freedos=1 ;;
    --demo) demo=1 ;;
    --host|--folder)
        [ $# -ge 2 ] || { echo "run.sh: $1 needs a value" >&2; exit 2; }
        if [ "$1" = "--host" ]; then host=$2; else folder=$2; fi
        shift 2
        continue ;;
    /*|-*) options="$options $1" ;;
    *) if [ -z "$folder" ]; then folder=$1; else options="$options $1"; fi ;;
    esac
    shift
done
if [ $dosbox -eq 1 ] && [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ]; then
    echo "No display here for DOSBox: run ./run.sh without --dosbox to use this terminal, or copy build/BRINDEXT.COM to a DOS machine."
    exit 1
fi
if [ $dosbox -eq 1 ] || [ $freedos -eq 1 ]; then target=brindext_com; built=$top/build/BRINDEXT.COM; else target=brindext; built=$top/build/brindext; fi
if [ $demo -eq 1 ]; then
    target="$target demo"
    [ -n "$folder" ] || folder=$(mktemp -d /tmp/brindext-demo-XXXXXX)
    [ $dosbox -eq 1 ] || [ $freedos -eq 1 ] || host=${host:-COM2:2400,7E1}
fi
folder=${folder:-$top/work}
"$top/scripts/install_deps.sh"
log=$top/build/run-build.log
[ -e "$built" ] || echo "building BRINDEXT (first run, about a minute)..."
mkdir -p "$top/build"
# shellcheck disable=SC2086  # one or two target names
if ! { cmake -S "$top" -B "$top/build" && cmake --build "$top/build" -j "$(nproc)" --target $target; } >"$log" 2>&1; then
    tail -n 30 "$log"
    echo "run.sh: the build failed; the whole log is $log" >&2
    exit 1
fi
mkdir -p "$folder"
if [ $demo -eq 1 ]; then
    cp "$top"/build/demo/* "$folder"/
    echo "The demo's folder is $folder (drive C:)."
fi
if [ $freedos -eq 1 ]; then
    set -f
    # shellcheck disable=SC2086  # the options are words, as typed
    exec python3 "$top/scripts/run_freedos.py" "$top/build" "$folder" $([ $demo -eq 1 ] && echo --demo) $options
fi
if [ $dosbox -eq 0 ]; then
    # shellcheck disable=SC2086  # the options are words, as typed (no
    # file name expansion: /? must not match a one-letter folder of /)
    set -f
    exec "$built" --folder "$folder" ${host:+--host "$host"} $options
fi
conf=$(mktemp /tmp/brindext-run-XXXXXX.conf)
trap 'rm -f "$conf"' EXIT
if [ $demo -eq 1 ]; then
    # DOS's prompt stays, for BRINDEXT /U or /D; EXIT closes the window.
    start="CALL DEMO.BAT"
else
    start="d:\\BRINDEXT.COM$options
exit"
fi
cat > "$conf" <<CONF
[sdl]
fullscreen=false
[mixer]
nosound=true
[serial]
serial1=dummy
serial2=dummy
[autoexec]
mount c "$folder"
mount d "$top/build"
c:
$start
CONF
dosbox -conf "$conf" -noconsole
