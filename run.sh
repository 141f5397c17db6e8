#!/bin/sh
# Builds BRINDEXT.COM and runs it in DOSBox with FOLDER as drive C:, the
# current directory, where setup mode keeps BRINDEXT.DAT.
#   ./run.sh [FOLDER] [OPTIONS]      FOLDER defaults to ./work; OPTIONS e.g. /B
set -e
top=$(cd "$(dirname "$0")" && pwd)
folder=${1:-$top/work}
[ $# -gt 0 ] && shift
"$top/scripts/build.sh" >/dev/null
if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ]; then
    echo "No display here: run ./run.sh on a desktop, or copy build/BRINDEXT.COM to a DOS machine or DOSBox and start it there."
    exit 1
fi
mkdir -p "$folder"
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
d:\\BRINDEXT.COM $*
exit
CONF
dosbox -conf "$conf" -noconsole
