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
# shellcheck source=docs/shot-common.sh
source "$root/docs/shot-common.sh"
program=$(realpath "${1:-$root/build-rel/bin/quorvel}")
[[ -x $program ]] || { echo "build quorvel first (no $program)" >&2; exit 2; }

run_in_xvfb 1280x800 "$0" "$program"

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-checks.XXXXXX")
trap 'rm -rf "$work"' EXIT
use_private_home "$work"
mkdir -p "$work/site"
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



start_program 300 "$work/quorvel.log" "$program" "$project"
move_resize "$window" 0 0 1280 800
sleep 4 # the pause after which the page is checked

# PROBLEM_AT and WORD_AT: where the problem and the misspelt word lie on this screen.
read -r px py <<< "${PROBLEM_AT:-470 375}"
read -r wx wy <<< "${WORD_AT:-676 342}"
motion "$px" "$py"
sleep 2
import -window root -depth 8 "$root/docs/problem.png"
click "$wx" "$wy" 3
sleep 2
import -window root -depth 8 "$root/docs/spelling.png"

kill "$pid"
wait "$pid" 2> /dev/null || true
