#!/bin/sh
# Runs BRINDEXT with FOLDER (default ./work) as drive C: and the current
# directory, where setup mode keeps BRINDEXT.DAT.
#   ./run.sh [FOLDER] [OPTIONS]            brindext, in this terminal
#   ./run.sh --dosbox [FOLDER] [OPTIONS]   the real BRINDEXT.COM in a DOSBox window
# OPTIONS are the program's (/B, /U, /D); an argument that begins with / is
# one of them, never the folder (an absolute folder goes as --folder DIR).
# --host COMn:BAUD,DPS goes to brindext, for a dry run of /U or /D.
set -e
top=$(cd "$(dirname "$0")" && pwd)
dosbox=0
if [ "$1" = "--dosbox" ]; then
    dosbox=1
    shift
fi
folder=""
host=""
options=""
while [ $# -gt 0 ]; do
    case "$1" in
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
folder=${folder:-$top/work}
if [ $dosbox -eq 1 ] && [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ]; then
    echo "No display here for DOSBox: run ./run.sh without --dosbox to use this terminal, or copy build/BRINDEXT.COM to a DOS machine."
    exit 1
fi
if [ $dosbox -eq 1 ]; then target=brindext_com; built=$top/build/BRINDEXT.COM; else target=brindext; built=$top/build/brindext; fi
"$top/scripts/install_deps.sh"
log=$top/build/run-build.log
[ -e "$built" ] || echo "building BRINDEXT (first run, about a minute)..."
mkdir -p "$top/build"
if ! { cmake -S "$top" -B "$top/build" && cmake --build "$top/build" -j "$(nproc)" --target "$target"; } >"$log" 2>&1; then
    tail -n 30 "$log"
    echo "run.sh: the build failed; the whole log is $log" >&2
    exit 1
fi
mkdir -p "$folder"
if [ $dosbox -eq 0 ]; then
    # shellcheck disable=SC2086  # the options are words, as typed (no
    # file name expansion: /? must not match a one-letter folder of /)
    set -f
    exec "$built" --folder "$folder" ${host:+--host "$host"} $options
fi
conf=$(mktemp /tmp/brindext-run-XXXXXX.conf)
trap 'rm -f "$conf"' EXIT
cat > "$conf" <<CONF
[sdl]
fullscreen=false
[mixer]
nosound=true
[autoexec]
mount c "$folder"
mount d "$top/build"
c:
d:\\BRINDEXT.COM$options
exit
CONF
dosbox -conf "$conf" -noconsole
