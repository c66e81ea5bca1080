#!/usr/bin/env bash
# Takes docs/livepreview.png under xvfb-run: the example project with its home page open and the
# live preview (Shift+F5) beside the text, the window at 1600x1000.
#
#   docs/livepreview-shot.sh [PROGRAM]     (default: build-rel/bin/quorvel)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=docs/shot-common.sh
source "$root/docs/shot-common.sh"
locate_program "${1:-}"

run_in_xvfb 1600x1000 "$0" "$program"

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-shots.XXXXXX")
use_private_home "$work"

site=$root/examples/site
copy=$(dirname "$project")/with-live-preview/site.Quorvel
mkdir -p "$(dirname "$copy")"
trap 'kill "${pid:-0}" 2> /dev/null || true; rm -rf "$work" "$(dirname "$copy")"' EXIT
{
    cat "$project"
    printf '\n[Desktop]\nCount=1\n1=%s\nCurrent=0\n' "$site/index.html"
} > "$copy"





start_program 600 "$work/quorvel.log" "$program" "$copy"
move_resize "$window" 0 0 1600 1000
sleep 3
click 500 600 # the keyboard to the page's text
press Shift_L F5
sleep "${QUORVEL_PREVIEW_WAIT:-15}"
import -window root -depth 8 "$root/docs/livepreview.png"
