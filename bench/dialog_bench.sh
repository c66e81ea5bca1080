#!/usr/bin/env bash
# Times a run of the publishing dialog against quorvel-publish on the same generated site, in
# the same session: the dialog shows every log line, so the command line prints every line too
# (to /dev/null), without --quiet.
#
#   bench/dialog_bench.sh [BUILD] [PAGES] [RUNS]
#
# BUILD  a build folder holding bin/quorvel-publish and bench/dialog_bench (default
#        build-release; use a Release build)
# PAGES  pages of the site made by bench/make_site.sh (default 20000)
# RUNS   timed runs of each, each into an empty Destination Root; the best is reported (default 3)
#
# The dialog runs on Qt's offscreen platform, which draws every window into memory as a
# display would; its figure is from the press of Publish until the run's end is shown with its
# whole log. Closing the dialog, which copies the log into the window's log panel, is timed
# apart.
set -euo pipefail

build=${1:-build-release}
pages=${2:-20000}
runs=${3:-3}
cli=$build/bin/quorvel-publish
dialog=$build/bench/dialog_bench
for program in "$cli" "$dialog"; do
    [[ -x $program ]] || { echo "no program at $program (build it first)" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-dialogbench.XXXXXX")
trap '[[ -n ${KEEP:-} ]] || rm -rf "$work"' EXIT
"$(dirname "$0")/make_site.sh" "$work" "$pages"
project=$work/bench.Quorvel
settings=$work/Quorvel.cfg

source "$(dirname "$0")/timing.sh"

cli_wall=() cli_cpu=() run_wall=() run_cpu=() close_wall=()
lines=0
for ((r = 0; r < runs; r++)); do
    rm -rf "$work/out"
    sync
    read -r wall cpu < <(timed "$cli" --config "$settings" "$project")
    cli_wall+=("$wall") cli_cpu+=("$cpu")
    rm -rf "$work/out"
    sync
    read -r run close cpu lines < <(QT_QPA_PLATFORM=offscreen "$dialog" "$project" "$settings")
    run_wall+=("$run") run_cpu+=("$cpu") close_wall+=("$close")
done

cw=$(printf '%s\n' "${cli_wall[@]}" | best)
cc=$(printf '%s\n' "${cli_cpu[@]}" | best)
dw=$(printf '%s\n' "${run_wall[@]}" | best)
dc=$(printf '%s\n' "${run_cpu[@]}" | best)
kw=$(printf '%s\n' "${close_wall[@]}" | best)
printf 'pages %d, %d log lines, best of %d runs\n' "$pages" "$lines" "$runs"
printf '%-22s %8s %8s   %s\n' "" "wall ms" "cpu ms" "(wall of each run)"
printf '%-22s %8d %8d   %s\n' "quorvel-publish" "$cw" "$cc" "${cli_wall[*]}"
printf '%-22s %8d %8d   %s\n' "dialog, run" "$dw" "$dc" "${run_wall[*]}"
printf '%-22s %8d %8s   %s\n' "dialog, close" "$kw" "" "${close_wall[*]}"
awk -v dw="$dw" -v cw="$cw" -v dc="$dc" -v cc="$cc" \
    'BEGIN { printf "%-22s %8.2f %8.2f\n", "ratio run / cli", dw / cw, dc / (cc > 0 ? cc : 1) }'
