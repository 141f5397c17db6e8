#!/bin/sh
# Runs BRINDEXT with FOLDER (default ./work) as drive C: and the current
# directory, where setup mode keeps BRINDEXT.DAT; ./run.sh --help tells
# the rest. Each world installs only what it needs (scripts/install_deps.sh)
# and builds only the targets it runs.
set -e
top=$(cd "$(dirname "$0")" && pwd)
# A value for a message: at most 60 characters of it.
shown() {
    if [ ${#1} -gt 60 ]; then printf '%.60s... (%d characters)' "$1" ${#1}; else printf '%s' "$1"; fi
}
usage() {
    cat <<'USAGE'
usage: ./run.sh [WORLD] [--demo] [FOLDER] [OPTIONS]

Runs BRINDEXT with FOLDER as drive C: and its current directory, where
setup mode keeps BRINDEXT.DAT. The first run installs what the world
needs on a Debian machine and builds BRINDEXT (about a minute).

The worlds:
  (none)       brindext: BRINDEXT's own code on a simulated PC, drawn in
               this terminal
  --dosbox     the real BRINDEXT.COM in a DOSBox window (needs a display)
  --freedos    the real BRINDEXT.COM on FreeDOS in QEMU, drawn in this
               terminal

  FOLDER       drive C: (default: work/ beside run.sh, made when missing);
               any other folder must be there already. An absolute one may
               also go as --folder DIR
  --demo       a scratch folder, /tmp/brindext-demo-UID, emptied and
               filled afresh on every run, that holds the demo: its
               BRINDEXT.DAT, driver and files to send; in DOSBox its
               stand-in host is loaded first, in the terminal it is
               --host COM2:2400,7E1 unless --host says else
  --host COMn:BAUD,DPS
               for brindext: a stand-in host, so that /U and /D run as a
               dry run
  OPTIONS      BRINDEXT's own: /U upload, /D download, /B monochrome, /?
               its usage; an argument that begins with / is always one of
               them, never the folder
  -h, --help   this text, then brindext's

USAGE
}
dosbox=0
freedos=0
demo=0
help=0
folder=""
host=""
options=""
while [ $# -gt 0 ]; do
    case "$1" in
    -h|--help) help=1 ;;
    --dosbox) dosbox=1 ;;
    --freedos) freedos=1 ;;
    --demo) demo=1 ;;
    --host|--folder)
        if [ $# -lt 2 ] || [ -z "$2" ]; then echo "run.sh: $1 needs a value" >&2; exit 2; fi
        if [ "$1" = "--host" ]; then host=$2; else folder=$2; fi
        shift 2
        continue ;;
    /*|-*) options="$options $1" ;;
    *) if [ -z "$folder" ]; then folder=$1; else options="$options $1"; fi ;;
    esac
    shift
done
if [ $help -eq 1 ]; then
    usage
    dosbox=0
    freedos=0
    demo=0
    folder=$top  # not used: no folder is made for --help
elif [ -n "$folder" ] && [ ! -d "$folder" ]; then
    # A typo would otherwise give an empty table, saved somewhere unexpected.
    if [ -e "$folder" ]; then
        echo "run.sh: $(shown "$folder") is no folder" >&2
    else
        echo "run.sh: there is no folder $(shown "$folder"); make it first (mkdir) or give another" >&2
    fi
    exit 2
fi
if [ $dosbox -eq 1 ] && [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ]; then
    echo "No display here for DOSBox: run ./run.sh without --dosbox to use this terminal, or copy build/BRINDEXT.COM to a DOS machine."
    exit 1
fi
if [ $dosbox -eq 1 ]; then
    target=brindext_com; built=$top/build/BRINDEXT.COM; worlds=dosbox
elif [ $freedos -eq 1 ]; then
    # The runner boots FreeDOS with tools of tests/dos, assembled with the tests.
    target="brindext_com harness_programs"; built=$top/build/BRINDEXT.COM; worlds=freedos
else
    target=brindext; built=$top/build/brindext; worlds=terminal
fi
if [ $demo -eq 1 ]; then
    target="$target demo"
    worlds="$worlds demo"
    if [ -z "$folder" ]; then
        # The same folder each time, so that runs leave no trail in /tmp.
        folder=/tmp/brindext-demo-$(id -u)
        rm -rf "$folder"
        mkdir -p "$folder"
    fi
    [ $dosbox -eq 1 ] || [ $freedos -eq 1 ] || host=${host:-COM2:2400,7E1}
fi
if [ -z "$folder" ]; then
    folder=$top/work
    mkdir -p "$folder"
fi
# shellcheck disable=SC2086  # one or two world names
"$top/scripts/install_deps.sh" $worlds
log=$top/build/run-build.log
[ -e "$built" ] || echo "building BRINDEXT (first run, about a minute)..." >&2
mkdir -p "$top/build"
# shellcheck disable=SC2086  # one or two target names
if ! { cmake -S "$top" -B "$top/build" && cmake --build "$top/build" -j "$(nproc)" --target $target; } >"$log" 2>&1; then
    tail -n 30 "$log"
    echo "run.sh: the build failed; the whole log is $log" >&2
    exit 1
fi
if [ $help -eq 1 ]; then
    echo "brindext, the terminal world's program, takes these:"
    echo
    exec "$built" --help
fi
if [ $demo -eq 1 ]; then
    cp "$top"/build/demo/* "$folder"/
    echo "The demo's folder is $folder (drive C:)."
fi
if [ $freedos -eq 1 ]; then
    # The folder is copied to C: and what the run changed copied back.
    set -f
    # shellcheck disable=SC2086  # the options are words, as typed
    exec python3 "$top/scripts/run_freedos.py" "$top/build" "$folder" $([ $demo -eq 1 ] && echo --demo) $options
fi
if [ $dosbox -eq 0 ]; then
    # The options are words, as typed (no file name expansion: /? must not
    # match a one-letter folder of /).
    set -f
    # shellcheck disable=SC2086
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
