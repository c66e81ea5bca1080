#!/usr/bin/env bash
# Takes the pictures of the page checks under xvfb-run with the real program: a page with a
# problem and a misspelt word, open in the HTML editor after the typing pause, the mouse resting
# on the problem (docs/problem.png, with the Problems panel) and the context menu of the misspelt
# word (docs/spelling.png).
#
#   docs/checks_screenshots.sh [PROGRAM]     (default: build-rel/bin/quorvel)
#
# Settings go to a temporary folder, never $HOME; the page and its project are made there too.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$root/build-rel/bin/quorvel}")
[[ -x $program ]] || { echo "build quorvel first (no $program)" >&2; exit 2; }

if [[ -z ${QUORVEL_SHOTS_IN_XVFB:-} ]]; then
    export QUORVEL_SHOTS_IN_XVFB=1 # tells this script, not the program, that the display is up
    exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1280x800x24" "$0" "$program"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-checks.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"/{home,config,data,cache,site}
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER
# A sanitizer build would report the display libraries' leaks at exit; that is no failure here.
export ASAN_OPTIONS=detect_leaks=0

page=$work/site/index.html
cat > "$page" << 'HTML'
<!DOCTYPE html>
<html lang="en">
<head><title>Garden news</title></head>
<body>
<h1>Garden news</h1>
<p>The roses are in bloom and the aple trees follow.</p>
<p>See the <a href="photos.html">photos</a> of #PROJNAME#.</p>
<p><img src="images/roses.jpg"></p>
</body>
</html>
HTML
project=$work/site/site.Quorvel
printf '[Header]\nName=Garden\n[Files]\nCount=1\n1=%s\n[Desktop]\nCount=1\n1=%s\nCurrent=0\n' "$page" "$page" > "$project"

xtest() { # motion X Y | click X Y BUTTON: the mouse through XTest
    python3 - "$@" << 'PY'
import ctypes, sys
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
display = ctypes.c_void_p(x11.XOpenDisplay(None))
x, y = int(sys.argv[2]), int(sys.argv[3])
xtst.XTestFakeMotionEvent(display, -1, x, y, 0)
if sys.argv[1] == "click":
    button = int(sys.argv[4])
    xtst.XTestFakeButtonEvent(display, button, True, 0)
    xtst.XTestFakeButtonEvent(display, button, False, 0)
x11.XFlush(display)
x11.XCloseDisplay(display)
PY
}

move_resize() { # WINDOW X Y WIDTH HEIGHT
    python3 - "$@" << 'PY'
import ctypes, sys
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
display = ctypes.c_void_p(x11.XOpenDisplay(None))
window, left, top, width, height = int(sys.argv[1], 16), *map(int, sys.argv[2:])
x11.XMoveResizeWindow(display, ctypes.c_ulong(window), left, top, width, height)
x11.XCloseDisplay(display)
PY
}

"$program" "$project" > "$work/quorvel.log" 2>&1 &
pid=$!
window=""
for _ in $(seq 300); do
    window=$(xwininfo -root -children | awk '/\.:Quorvel:\."/ { print $1; exit }')
    [[ -n $window ]] && xwininfo -id "$window" | grep -q IsViewable && break
    sleep 0.1
done
[[ -n $window ]] || { echo "no window; see $work/quorvel.log" >&2; cat "$work/quorvel.log" >&2; exit 1; }
move_resize "$window" 0 0 1280 800
sleep 4 # the pause after which the page is checked

# PROBLEM_AT and WORD_AT: where the problem and the misspelt word lie on this screen.
read -r px py <<< "${PROBLEM_AT:-470 375}"
read -r wx wy <<< "${WORD_AT:-676 342}"
xtest motion "$px" "$py"
sleep 2
import -window root -depth 8 "$root/docs/problem.png"
xtest click "$wx" "$wy" 3
sleep 2
import -window root -depth 8 "$root/docs/spelling.png"

kill "$pid"
wait "$pid" 2> /dev/null || true
