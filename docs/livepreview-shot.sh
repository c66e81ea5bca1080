#!/usr/bin/env bash
# Takes docs/livepreview.png under xvfb-run: the example project with its home page open and the
# live preview (Shift+F5) beside the text, the window at 1600x1000.
#
#   docs/livepreview-shot.sh [PROGRAM]     (default: build-rel/bin/quorvel)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$root/build-rel/bin/quorvel}")
project=$(realpath -m "$(dirname "$program")/../examples/site.Quorvel")
[[ -x $program && -f $project ]] || { echo "build quorvel first (no $program or $project)" >&2; exit 2; }

if [[ -z ${QUORVEL_SHOTS_IN_XVFB:-} ]]; then
    export QUORVEL_SHOTS_IN_XVFB=1 # tells this script, not the program, that the display is up
    exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" "$0" "$program"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-shots.XXXXXX")
mkdir -p "$work"/{home,config,data,cache}
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER

site=$root/examples/site
copy=$(dirname "$project")/with-live-preview/site.Quorvel
mkdir -p "$(dirname "$copy")"
trap 'kill "${pid:-0}" 2> /dev/null || true; rm -rf "$work" "$(dirname "$copy")"' EXIT
{
    cat "$project"
    printf '\n[Desktop]\nCount=1\n1=%s\nCurrent=0\n' "$site/index.html"
} > "$copy"

python_x11() { python3 - "$@"; }

move_resize() { # WINDOW X Y WIDTH HEIGHT
    python_x11 "$@" << 'PY'
import ctypes, sys
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
display = ctypes.c_void_p(x11.XOpenDisplay(None))
window, left, top, width, height = int(sys.argv[1], 16), *map(int, sys.argv[2:])
x11.XMoveResizeWindow(display, ctypes.c_ulong(window), left, top, width, height)
x11.XCloseDisplay(display)
PY
}

click() { # X Y
    python_x11 "$@" << 'PY'
import ctypes, sys
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
display = ctypes.c_void_p(x11.XOpenDisplay(None))
x, y = map(int, sys.argv[1:])
xtst.XTestFakeMotionEvent(display, -1, x, y, 0)
xtst.XTestFakeButtonEvent(display, 1, True, 0)
xtst.XTestFakeButtonEvent(display, 1, False, 0)
x11.XFlush(display)
x11.XCloseDisplay(display)
PY
}

press() { # KEYSYM...
    python_x11 "$@" << 'PY'
import ctypes, sys
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XStringToKeysym.restype = ctypes.c_ulong
display = ctypes.c_void_p(x11.XOpenDisplay(None))
codes = [x11.XKeysymToKeycode(display, ctypes.c_ulong(x11.XStringToKeysym(k.encode()))) for k in sys.argv[1:]]
for code in codes:
    xtst.XTestFakeKeyEvent(display, code, True, 0)
for code in reversed(codes):
    xtst.XTestFakeKeyEvent(display, code, False, 0)
x11.XFlush(display)
x11.XCloseDisplay(display)
PY
}

"$program" "$copy" > "$work/quorvel.log" 2>&1 &
pid=$!
window=""
for _ in $(seq 600); do
    window=$(xwininfo -root -children | awk '/\.:Quorvel:\."/ { print $1; exit }')
    [[ -n $window ]] && xwininfo -id "$window" | grep -q IsViewable && break
    sleep 0.1
done
[[ -n $window ]] || { echo "no window; see $work/quorvel.log" >&2; exit 1; }
move_resize "$window" 0 0 1600 1000
sleep 3
click 500 600 # the keyboard to the page's text
press Shift_L F5
sleep "${QUORVEL_PREVIEW_WAIT:-15}"
import -window root -depth 8 "$root/docs/livepreview.png"
