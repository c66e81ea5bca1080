#!/usr/bin/env bash
# Takes docs/completion.png under xvfb-run: the example project's index.html open, "<input type=""
# typed at the end of a line of its body, and the list of the values of type shown.
#
#   docs/completion-shot.sh [PROGRAM]     (default: build-rel/bin/quorvel)
#
# Settings go to a temporary folder, never $HOME; keys are typed through XTest.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=docs/shot-common.sh
source "$root/docs/shot-common.sh"
locate_program "${1:-}"

run_in_xvfb 1600x1000 "$0" "$program"

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-shot.XXXXXX")
copy=$(dirname "$project")/with-page/site.Quorvel
trap 'rm -rf "$work" "$(dirname "$copy")"' EXIT
use_private_home "$work"
mkdir -p "$(dirname "$copy")"
{
    cat "$project"
    printf '\n[Desktop]\nCount=1\n1=%s\nCurrent=0\n' "$root/examples/site/index.html"
} > "$copy"

start_program 300 "$work/quorvel.log" "$program" "$copy"
move_resize "$window" 0 0 1600 1000
sleep 3

# The end of the img line of the body, a new line, then the start tag typed key by key.
click 1200 518
sleep 0.5
press End
press Return
for key in less i n p u t space t y p e equal Shift_L+apostrophe; do
    press ${key//+/ } # a "+" joins keys pressed together
    sleep 0.2
done
sleep 1
import -window root -crop 620x240+330+420 +repage -depth 8 "$root/docs/completion.png"
kill "$pid"
wait "$pid" 2> /dev/null || true
