#!/usr/bin/env bash
# Takes docs/completion.png under xvfb-run: the example project's index.html open, "<input type=""
# typed at the end of a line of its body, and the list of the values of type shown.
#
#   docs/completion-shot.sh [PROGRAM]     (default: build-rel/bin/quorvel)
#
# Settings go to a temporary folder, never $HOME; keys are typed through XTest.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$root/build-rel/bin/quorvel}")
project=$(realpath -m "$(dirname "$program")/../examples/site.Quorvel")
[[ -x $program && -f $project ]] || { echo "build quorvel first (no $program or $project)" >&2; exit 2; }

if [[ -z ${QUORVEL_SHOTS_IN_XVFB:-} ]]; then
    export QUORVEL_SHOTS_IN_XVFB=1 # tells this script, not the program, that the display is up
    exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" "$0" "$program"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-shot.XXXXXX")
copy=$(dirname "$project")/with-page/site.Quorvel
trap 'rm -rf "$work" "$(dirname "$copy")"' EXIT
mkdir -p "$work"/{home,config,data,cache} "$(dirname "$copy")"
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER
{
    cat "$project"
    printf '\n[Desktop]\nCount=1\n1=%s\nCurrent=0\n' "$root/examples/site/index.html"
} > "$copy"

x11() { # move X Y W H WINDOW | click X Y | keys KEYSYM... (a "+" joins keys pressed together)
    python3 - "$@" << 'PY'
import ctypes, sys
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XStringToKeysym.restype = ctypes.c_ulong
display = ctypes.c_void_p(x11.XOpenDisplay(None))
what, args = sys.argv[1], sys.argv[2:]
if what == "move":
    x, y, w, h = map(int, args[:4])
    x11.XMoveResizeWindow(display, ctypes.c_ulong(int(args[4], 16)), x, y, w, h)
elif what == "click":
    xtst.XTestFakeMotionEvent(display, -1, int(args[0]), int(args[1]), 0)
    xtst.XTestFakeButtonEvent(display, 1, True, 0)
    xtst.XTestFakeButtonEvent(display, 1, False, 0)
else:
    for chord in args:
        codes = [x11.XKeysymToKeycode(display, ctypes.c_ulong(x11.XStringToKeysym(k.encode())))
                 for k in chord.split("+")]
        for code in codes:
            xtst.XTestFakeKeyEvent(display, code, True, 0)
        for code in reversed(codes):
            xtst.XTestFakeKeyEvent(display, code, False, 0)
        x11.XFlush(display)
x11.XFlush(display)
x11.XCloseDisplay(display)
PY
}

"$program" "$copy" > "$work/quorvel.log" 2>&1 &
pid=$!
window=""
for _ in $(seq 300); do
    window=$(xwininfo -root -children | awk '/\.:Quorvel:\."/ { print $1; exit }')
    [[ -n $window ]] && xwininfo -id "$window" | grep -q IsViewable && break
    sleep 0.1
done
[[ -n $window ]] || { echo "no window; see $work/quorvel.log" >&2; exit 1; }
x11 move 0 0 1600 1000 "$window"
sleep 3

# The end of the img line of the body, a new line, then the start tag typed key by key.
x11 click 1200 518
sleep 0.5
x11 keys End Return
for key in less i n p u t space t y p e equal Shift_L+apostrophe; do
    x11 keys "$key"
    sleep 0.2
done
sleep 1
import -window root -crop 620x240+330+420 +repage -depth 8 "$root/docs/completion.png"
kill "$pid"
wait "$pid" 2> /dev/null || true
