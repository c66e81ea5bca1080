#!/usr/bin/env bash
# Times the start of quorvel against Geany, in the same run, under xvfb-run:
#   (a) from process start until the main window is shown,
#   (b) from process start until a 20 MB HTML file given on the command line is shown.
#
#   bench/startup.sh [PROGRAM] [RUNS] [BARE]
#
# PROGRAM  the quorvel to time (default: build-rel/bin/quorvel; use a Release build)
# RUNS     timed runs of each program and case, taken in turn; median and minimum are reported
#          (default 10)
# BARE     the anchor: bench/bare_editor of the same build, a bare Qt window with one QScintilla
#          editor and its HTML lexer (default: bench/bare_editor beside PROGRAM's bin folder);
#          timed in turn with the others, titled "... - Bare QScintilla"
# SHOTS=DIR  also saves a screenshot of the screen at the moment each program was seen shown
#            (first timed run of each case), to check by eye what "shown" was.
#
# "Shown" is observed from outside, so nothing in either program is there for the benchmark: a
# small X client (compiled below) polls the X server every 2 ms for a top-level window that is
# viewable, has the program's title and has been drawn (more than 8 pixel values on a 4-pixel
# grid; before its first paint a window is one colour). The titles: ending in ".:Quorvel:." for
# quorvel; "- Geany" (or "- Geany (new instance)") for Geany, and for the 20 MB file Geany's
# title must start with the file's name. quorvel's title names the project only, but quorvel
# opens the command-line file while its window is being shown, before the window is mapped, so
# its first paint already shows the file's tab (SHOTS shows it).
# Each run also reports "settled": the last moment, after shown, at which the program's main
# thread was still using the processor (read from /proc in 10 ms ticks; quiet = under two ticks
# in 300 ms), which catches work left for after the first paint.
#
# Both programs run with HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_CACHE_HOME in a temporary
# folder (the user's own settings are never read or written), after one untimed start each that
# creates their settings, as a user's second start would find them. Geany runs with -i (its own
# instance) and -s (no previous session), so it opens only what it is given. Geany, xvfb-run and
# the X headers are installed with apt-get when missing: they are tools of this benchmark only.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:-$here/../build-rel/bin/quorvel}")
runs=${2:-10}
bare=$(realpath "${3:-$(dirname "$program")/../bench/bare_editor}")
[[ -x $program ]] || { echo "no program at $program (build the Release target quorvel first)" >&2; exit 2; }
[[ -x $bare ]] || { echo "no anchor at $bare (build the Release target bare_editor first)" >&2; exit 2; }

install_missing() {
    local missing=()
    command -v geany > /dev/null || missing+=(geany)
    command -v xvfb-run > /dev/null || missing+=(xvfb xauth)
    command -v cc > /dev/null || missing+=(gcc libc6-dev)
    [[ -f /usr/include/X11/Xlib.h ]] || missing+=(libx11-dev)
    command -v import > /dev/null || [[ -z ${SHOTS:-} ]] || missing+=(imagemagick)
    ((${#missing[@]} == 0)) && return
    local sudo=()
    ((EUID == 0)) || sudo=(sudo)
    "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}" > /dev/null
}

if [[ -z ${QUORVEL_STARTUP_IN_XVFB:-} ]]; then
    install_missing
    export QUORVEL_STARTUP_IN_XVFB=1 # tells this script, not the programs, that the display is up
    # A random first display number: -a alone races with other xvfb-runs started at the same time.
    exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" "$0" "$program" "$runs" "$bare"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-startup.XXXXXX")
trap '[[ -n ${KEEP:-} ]] || rm -rf "$work"' EXIT
mkdir -p "$work"/{home,config,data,cache}
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER

# A page of about 20 MB: 3,800 sections of tables, lists and paragraphs.
big=$work/big-page.html
awk 'BEGIN {
    print "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Big page</title>"
    print "<style>\nbody { font-family: sans-serif; }\ntd.num { text-align: right; }\n</style>\n</head>\n<body>"
    for (s = 0; s < 3800; s++) {
        printf "<h2 id=\"s%d\">Section %d</h2>\n<p>Lorem ipsum dolor sit amet, <b>consectetur</b> adipiscing elit, sed do <a href=\"page%d.html\">eiusmod</a> tempor.</p>\n", s, s, s
        print "<table class=\"data\">"
        for (r = 0; r < 40; r++)
            printf "  <tr><td>Row %d of section %d</td><td class=\"num\">%d</td><td><i>note</i> &amp; more text here</td></tr>\n", r, s, r * s
        print "</table>\n<ul>"
        for (i = 0; i < 10; i++) printf "  <li><a href=\"#s%d\">Link %d</a> to another section of the page</li>\n", i, i
        print "</ul>\n<script>\n  var total = 0; for (var i = 0; i < 10; i++) { total += i; }\n</script>"
    }
    print "</body>\n</html>"
}' > "$big"
big_size=$(stat -c %s "$big")

# The watcher: start time (ns, realtime clock), process id and title pattern in; prints the
# milliseconds from the start until the window was seen drawn, or fails if the process ends.
cat > "$work/watch.c" << 'WATCH'
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <regex.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static int IgnoreError(Display* d, XErrorEvent* e) { (void)d; (void)e; return 0; }

static long long NowNs(void) {
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

static int TitleMatches(Display* d, Window w, const regex_t* re) {
    const Atom names[2] = {XInternAtom(d, "_NET_WM_NAME", False), XA_WM_NAME};
    for (int i = 0; i < 2; ++i) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* text = NULL;
        if (XGetWindowProperty(d, w, names[i], 0, 1024, False, AnyPropertyType, &type, &format, &count,
                               &after, &text) == Success && text) {
            const int match = format == 8 && regexec(re, (const char*)text, 0, NULL, 0) == 0;
            XFree(text);
            return match;
        }
    }
    return 0;
}

static int Drawn(Display* d, Window w, int width, int height) {
    XImage* image = XGetImage(d, w, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    unsigned long seen[9];
    int n = 0;
    for (int y = 0; y < height && n <= 8; y += 4)
        for (int x = 0; x < width && n <= 8; x += 4) {
            const unsigned long pixel = XGetPixel(image, x, y);
            int known = 0;
            for (int i = 0; i < n && !known; ++i)
                known = seen[i] == pixel;
            if (!known)
                seen[n++] = pixel;
        }
    XDestroyImage(image);
    return n > 8;
}

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    const long long start = atoll(argv[1]);
    const pid_t pid = (pid_t)atoi(argv[2]);
    regex_t re;
    Display* d = XOpenDisplay(NULL);
    if (regcomp(&re, argv[3], REG_EXTENDED | REG_NOSUB) != 0 || !d)
        return 2;
    XSetErrorHandler(IgnoreError);
    const struct timespec pause = {0, 2000000};
    for (;;) {
        if (kill(pid, 0) != 0) {
            fprintf(stderr, "the program ended before its window was shown\n");
            return 1;
        }
        Window root, parent, *children = NULL;
        unsigned count = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count; ++i) {
                XWindowAttributes a;
                if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
                    TitleMatches(d, children[i], &re) && Drawn(d, children[i], a.width, a.height)) {
                    printf("%lld\n", (NowNs() - start) / 1000000);
                    return 0;
                }
            }
            if (children)
                XFree(children);
        }
        if (NowNs() - start > 300000000000LL) {
            fprintf(stderr, "no window after 300 s\n");
            return 1;
        }
        nanosleep(&pause, NULL);
    }
}
WATCH
cc -O2 -o "$work/watch" "$work/watch.c" -lX11

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Processor ticks of a process's main thread, or nothing once it is gone.
main_ticks() {
    local stat f
    stat=$(cat "/proc/$1/task/$1/stat" 2> /dev/null) || return 0
    stat=${stat##*) } # the fields after the command name
    read -r -a f <<< "$stat"
    echo $((f[11] + f[12]))
}

# run NAME TITLE_REGEX SHOT_FILE COMMAND...: prints "shown settled" in ms from process start.
run() {
    local name=$1 title=$2 shot=$3
    shift 3
    local start pid shown t ticks last_ticks last_busy quiet_from
    start=$(date +%s%N)
    "$@" > "$work/$name.log" 2>&1 &
    pid=$!
    if ! shown=$("$work/watch" "$start" "$pid" "$title"); then
        echo "$name: see $work/$name.log" >&2
        kill "$pid" 2> /dev/null || true
        exit 1
    fi
    start=$((start / 1000000))
    [[ -z $shot ]] || import -window root "$shot"
    last_ticks=$(main_ticks "$pid")
    last_busy=$((start + shown))
    quiet_from=$(now_ms)
    while :; do
        sleep 0.02
        t=$(now_ms)
        ticks=$(main_ticks "$pid")
        [[ -n $ticks ]] || break
        if ((ticks - last_ticks >= 2)); then
            last_busy=$t last_ticks=$ticks quiet_from=$t
        elif ((t - quiet_from >= 300)); then
            break
        fi
    done
    kill "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
    echo "$shown $((last_busy - start))"
}

quorvel_title='\.:Quorvel:\.$'
geany_title=' - Geany( \(new instance\))?$'
geany_big_title="^$(basename "$big" | sed 's/\./\\./g') - .* - Geany( \\(new instance\\))?$"
geany=(geany -i -s)
bare_title=' - Bare QScintilla$'
bare_big_title="^$(basename "$big" | sed 's/\./\\./g') - Bare QScintilla$"

# Untimed first starts: each program creates its settings and fills the disk cache.
run quorvel "$quorvel_title" "" "$program" > /dev/null
run geany "$geany_title" "" "${geany[@]}" > /dev/null
run bare "$bare_title" "" "$bare" > /dev/null
cat "$big" > /dev/null

declare -A results
for ((r = 0; r < runs; r++)); do
    shot_q="" shot_g="" shot_qb="" shot_gb=""
    if [[ -n ${SHOTS:-} ]] && ((r == 0)); then
        mkdir -p "$SHOTS"
        shot_q=$SHOTS/quorvel-window.png shot_g=$SHOTS/geany-window.png
        shot_qb=$SHOTS/quorvel-20mb.png shot_gb=$SHOTS/geany-20mb.png
    fi
    results[quorvel_window]+="$(run quorvel "$quorvel_title" "$shot_q" "$program")"$'\n'
    results[geany_window]+="$(run geany "$geany_title" "$shot_g" "${geany[@]}")"$'\n'
    results[quorvel_big]+="$(run quorvel "$quorvel_title" "$shot_qb" "$program" "$big")"$'\n'
    results[geany_big]+="$(run geany "$geany_big_title" "$shot_gb" "${geany[@]}" "$big")"$'\n'
    results[bare_window]+="$(run bare "$bare_title" "" "$bare")"$'\n'
    results[bare_big]+="$(run bare "$bare_big_title" "" "$bare" "$big")"$'\n'
done

# Median and minimum of column $1 of the lines on standard input.
stats() {
    awk -v c="$1" 'NF { print $c }' | sort -n | awk '{ v[NR] = $1 }
        END { m = (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2); printf "%6d %6d", m, v[1] }'
}

printf 'quorvel: %s\ngeany:   %s\n' "$program" "$(geany --version 2> /dev/null | head -1)"
printf '%d runs each; the 20 MB case opens %s (%d bytes); times in ms from process start;\n' \
    "$runs" "$(basename "$big")" "$big_size"
printf 'load average at the end: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-22s %-8s %13s   %13s\n' case program 'shown' 'settled'
printf '%-22s %-8s %6s %6s   %6s %6s\n' '' '' median min median min
for case in window big; do
    label="main window"
    [[ $case == big ]] && label="20 MB file in its tab"
    for prog in quorvel bare geany; do
        data=${results[${prog}_$case]}
        printf '%-22s %-8s %s   %s\n' "$label" "$prog" "$(stats 1 <<< "$data")" "$(stats 2 <<< "$data")"
    done
done
