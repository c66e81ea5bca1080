# Shared by the screenshot scripts (sourced): the display under xvfb-run, a private home, the
# program's window, and the mouse and keys through XTest (python3's ctypes over Xlib). There is
# no window manager under xvfb-run, so the window is sized here.

# Sets program (PROGRAM, else the Release build's) and project, the example project its build wrote.
locate_program() { # [PROGRAM]
    program=$(realpath "${1:-$root/build-rel/bin/quorvel}")
    project=$(realpath -m "$(dirname "$program")/../examples/site.Quorvel")
    [[ -x $program && -f $project ]] || { echo "build quorvel first (no $program or $project)" >&2; exit 2; }
}

# Runs the calling script again under xvfb-run with a screen of SIZE (WIDTHxHEIGHT), once.
run_in_xvfb() { # SIZE SCRIPT ARGS...
    local size=$1
    shift
    if [[ -z ${QUORVEL_SHOTS_IN_XVFB:-} ]]; then
        export QUORVEL_SHOTS_IN_XVFB=1 # tells the script, not the program, that the display is up
        exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 ${size}x24" "$@"
    fi
}

# Settings go to WORK, never $HOME.
use_private_home() { # WORK
    mkdir -p "$1"/{home,config,data,cache}
    export HOME=$1/home XDG_CONFIG_HOME=$1/config XDG_DATA_HOME=$1/data XDG_CACHE_HOME=$1/cache
    unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER
}

x11_do() { # move WINDOW X Y W H | motion X Y | click X Y [BUTTON] | keys KEYSYM...
    python3 - "$@" << 'PY'
import ctypes, sys
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XStringToKeysym.restype = ctypes.c_ulong
display = ctypes.c_void_p(x11.XOpenDisplay(None))
what, args = sys.argv[1], sys.argv[2:]
if what == "move":
    x, y, w, h = map(int, args[1:5])
    x11.XMoveResizeWindow(display, ctypes.c_ulong(int(args[0], 16)), x, y, w, h)
elif what in ("motion", "click"):
    xtst.XTestFakeMotionEvent(display, -1, int(args[0]), int(args[1]), 0)
    if what == "click":
        button = int(args[2]) if len(args) > 2 else 1
        xtst.XTestFakeButtonEvent(display, button, True, 0)
        xtst.XTestFakeButtonEvent(display, button, False, 0)
else:  # the keys pressed together, then released
    codes = [x11.XKeysymToKeycode(display, ctypes.c_ulong(x11.XStringToKeysym(k.encode()))) for k in args]
    for code in codes:
        xtst.XTestFakeKeyEvent(display, code, True, 0)
    for code in reversed(codes):
        xtst.XTestFakeKeyEvent(display, code, False, 0)
x11.XFlush(display)
x11.XCloseDisplay(display)
PY
}
move_resize() { x11_do move "$@"; } # WINDOW X Y WIDTH HEIGHT
motion() { x11_do motion "$@"; }    # X Y
click() { x11_do click "$@"; }      # X Y [BUTTON]: a left click unless told
press() { x11_do keys "$@"; }       # KEYSYM...: pressed together, then released

# Starts PROGRAM with ARGS (its output in LOG), sets pid and window once the window shows.
start_program() { # TRIES LOG PROGRAM ARGS...
    local tries=$1 log=$2
    shift 2
    "$@" > "$log" 2>&1 &
    pid=$!
    window=""
    for _ in $(seq "$tries"); do
        window=$(xwininfo -root -children | awk '/\.:Quorvel:\."/ { print $1; exit }')
        [[ -n $window ]] && xwininfo -id "$window" | grep -q IsViewable && return 0
        sleep 0.1
    done
    echo "no window; see $log" >&2
    cat "$log" >&2
    exit 1
}
