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
usage: ./run.sh [--dosbox | --freedos] [FOLDER] [OPTIONS]
       ./run.sh --host COMn:BAUD,DPS [FOLDER] [OPTIONS]
       ./run.sh --demo [--host COMn:BAUD,DPS] [OPTIONS]
       ./run.sh --dosbox --demo | --freedos --demo
       ./run.sh --zip
       ./run.sh -h | --help

Runs BRINDEXT with FOLDER as drive C: and its current directory, where
setup mode keeps BRINDEXT.DAT. The first run installs what the world
needs on a Debian machine and builds BRINDEXT (about a minute).

The worlds:
  (none)       brindext: BRINDEXT's own code on a simulated PC, drawn in
               this terminal
  --dosbox     the real BRINDEXT.COM in a DOSBox window (needs a display)
  --freedos    the real BRINDEXT.COM on FreeDOS in QEMU, drawn in this
               terminal; what it prints and its exit code are run.sh's

  FOLDER       drive C: (default: work/ beside run.sh, made when missing);
               any other folder must be there already; also --folder DIR
  --demo       the demo in a folder of its own, /tmp/brindext-demo-UID,
               emptied and filled afresh on every run: its BRINDEXT.DAT,
               driver and files to send. It takes no FOLDER, so no folder
               of yours is ever written. In DOSBox and FreeDOS, DEMO.BAT
               loads its stand-in host and DOS's prompt waits for
               BRINDEXT /U or /D; in the terminal the host is
               --host COM2:2400,7E1 unless --host says else
  --host COMn:BAUD,DPS
               for brindext: a stand-in host, so that /U and /D run as a
               dry run
  --zip        makes build/BRINDEXT.ZIP, the release for DOS users
  OPTIONS      BRINDEXT's own: /U upload, /D download, /B monochrome, /?
               its usage (either case, also run together: /U/B)
  -h, --help   this text, then brindext's

USAGE
}
# Refusals are one line, before anything is installed, built or written.
refuse() {
    echo "run.sh: $*" >&2
    exit 2
}
dosbox=0
freedos=0
demo=0
zip=0
help=0
folder=""
host=""
options=""
# Whether words can stand in a DOS command line as they are.
dos_words() {
    [ ${#1} -le 100 ] || return 1
    case "$1" in
    *[!\ -~]* | *[\<\>\|%\"]*) return 1 ;;
    esac
}
add_folder() {
    [ -z "$folder" ] || refuse "one folder only: $(shown "$folder") and $(shown "$1")"
    folder=$1
}
while [ $# -gt 0 ]; do
    case "$1" in
    -h|--help) help=1 ;;
    --dosbox) dosbox=1 ;;
    --freedos) freedos=1 ;;
    --demo) demo=1 ;;
    --zip) zip=1 ;;
    --host|--folder)
        if [ $# -lt 2 ] || [ -z "$2" ]; then refuse "$1 needs a value"; fi
        if [ "$1" = "--host" ]; then host=$2; else add_folder "$2"; fi
        shift 2
        continue ;;
    *)
        if [ -d "$1" ]; then
            # Before the options: an absolute folder begins with / too.
            add_folder "$1"
        else
            case "$1" in
            /*)
                printf '%s' "$1" | grep -Eqi '^(/[udb?])+$' ||
                    refuse "$(shown "$1") is neither a folder nor one of BRINDEXT's options /U, /D, /B, /?"
                options="$options $1" ;;
            -*) options="$options $1" ;;
            *) if [ -z "$folder" ]; then folder=$1; else options="$options $1"; fi ;;
            esac
        fi ;;
    esac
    shift
done
demo_folder=/tmp/brindext-demo-$(id -u)
if [ $help -eq 1 ]; then
    usage
    dosbox=0
    freedos=0
    demo=0
    zip=0
    folder=$top  # not used: no folder is made for --help
elif [ $zip -eq 1 ]; then
    [ $((dosbox + freedos + demo)) -eq 0 ] && [ -z "$folder$host$options" ] ||
        refuse "--zip takes nothing else"
elif [ $dosbox -eq 1 ] && [ $freedos -eq 1 ]; then
    refuse "one world at a time: --dosbox or --freedos"
elif [ $demo -eq 1 ] && [ -n "$folder" ]; then
    # The demo fills its folder afresh: it must never be one of the user's.
    refuse "--demo runs in $demo_folder and takes no folder; $(shown "$folder") is left as it is"
elif [ $((dosbox + freedos)) -eq 1 ] && [ -n "$host" ]; then
    refuse "--host is for the terminal world; in DOS the demo's stand-in host is --demo"
elif [ $((dosbox + freedos)) -eq 1 ] && [ $demo -eq 1 ] && [ -n "$options" ]; then
    refuse "with --demo, DOS's prompt takes BRINDEXT /U or /D: give no options"
elif [ $((dosbox + freedos)) -eq 1 ] && ! dos_words "$options"; then
    # They go into a DOS batch line, where these would redirect or expand.
    refuse "in DOS, the options are at most 100 characters of printable ASCII, without < > | % or \""
elif [ -n "$folder" ] && [ ! -d "$folder" ]; then
    # A typo would otherwise give an empty table, saved somewhere unexpected.
    if [ -e "$folder" ]; then
        refuse "$(shown "$folder") is no folder"
    else
        refuse "there is no folder $(shown "$folder"); make it first (mkdir) or give another"
    fi
fi
if [ $dosbox -eq 1 ] && [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ]; then
    echo "No display here for DOSBox: run ./run.sh without --dosbox to use this terminal, or copy build/BRINDEXT.COM to a DOS machine."
    exit 1
fi
# BRINDEXT_BUILD names a build folder to run as it is, with nothing
# installed or built (the tests run run.sh so, on their own build).
build=${BRINDEXT_BUILD:-$top/build}
if [ $zip -eq 1 ]; then
    target=release; built=$build/BRINDEXT.ZIP; worlds=demo
elif [ $dosbox -eq 1 ]; then
    target=brindext_com; built=$build/BRINDEXT.COM; worlds=dosbox
elif [ $freedos -eq 1 ]; then
    # The runner boots FreeDOS with tools of tests/dos, assembled with the tests.
    target="brindext_com harness_programs"; built=$build/BRINDEXT.COM; worlds=freedos
else
    target=brindext; built=$build/brindext; worlds=terminal
fi
if [ $demo -eq 1 ]; then
    target="$target demo"
    worlds="$worlds demo"
    # The same folder each time, so that runs leave no trail in /tmp.
    folder=$demo_folder
    [ $dosbox -eq 1 ] || [ $freedos -eq 1 ] || host=${host:-COM2:2400,7E1}
elif [ -z "$folder" ] && [ $zip -eq 0 ]; then
    folder=$top/work
    mkdir -p "$folder"
fi
if [ -n "$BRINDEXT_BUILD" ]; then
    [ -e "$built" ] || refuse "BRINDEXT_BUILD: $(shown "$built") is not there"
else
    # shellcheck disable=SC2086  # one or two world names
    "$top/scripts/install_deps.sh" $worlds
    log=$build/run-build.log
    [ -e "$built" ] || echo "building BRINDEXT (first run, about a minute)..." >&2
    mkdir -p "$build"
    # shellcheck disable=SC2086  # one or two target names
    if ! { cmake -S "$top" -B "$build" && cmake --build "$build" -j "$(nproc)" --target $target; } >"$log" 2>&1; then
        tail -n 30 "$log"
        echo "run.sh: the build failed; the whole log is $log" >&2
        exit 1
    fi
fi
if [ $zip -eq 1 ]; then
    echo "$built ($(wc -c <"$built") bytes): BRINDEXT.COM, BRINDEXT.TXT, FILE_ID.DIZ and the demo in DEMO\\"
    exit 0
fi
if [ $help -eq 1 ]; then
    echo "brindext, the terminal world's program, takes these:"
    echo
    exec "$built" --help
fi
if [ $demo -eq 1 ]; then
    rm -rf "$folder"
    mkdir -p "$folder"
    cp "$build"/demo/* "$folder"/
    echo "The demo's folder is $folder (drive C:)." >&2
    # The other end of COM2, for slot D's real transfers (demo/linux_end.py).
    linux=$folder-linux
    rm -rf "$linux"
    mkdir -p "$linux"
    printf 'Sent from Linux by sb, received by XMDRV through BRINDEXT /D.\r\n' >"$linux/FROMLNX.TXT"
    echo "Slot D's Linux end is $linux: files sent with BRINDEXT /U arrive there, and /D receives its FROMLNX.TXT." >&2
fi
if [ $freedos -eq 1 ]; then
    # The folder is copied to C: and what the run changed copied back.
    set -f
    # shellcheck disable=SC2086  # the options are words, as typed
    exec python3 "$top/scripts/run_freedos.py" "$build" "$folder" $([ $demo -eq 1 ] && echo --demo "$linux") $options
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
serial2=dummy
if [ $demo -eq 1 ]; then
    # DOS's prompt stays, for BRINDEXT /U or /D; EXIT closes the window.
    start="CALL DEMO.BAT"
    # COM2 connects to the Linux end, which says its port first.
    said=$(mktemp /tmp/brindext-run-XXXXXX.port)
    python3 "$top/demo/linux_end.py" "$linux" >"$said" &
    end=$!
    trap 'rm -f "$conf" "$said"; kill $end 2>/dev/null || true' EXIT
    tries=0
    while [ ! -s "$said" ] && [ $tries -lt 50 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    serial2="nullmodem server:127.0.0.1 port:$(head -n 1 "$said") transparent:1"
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
serial2=$serial2
[autoexec]
mount c "$folder"
mount d "$build"
c:
$start
CONF
dosbox -conf "$conf" -noconsole
