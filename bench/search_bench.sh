#!/usr/bin/env bash
# Times the project search (bench/search_bench.cpp) against `grep -rFic` of the same text over
# the same generated site, side by side, in the same run.
#
#   bench/search_bench.sh [PROGRAM] [PAGES] [RUNS] [TEXT...]
#
# PROGRAM  the search_bench to time (default: build-release/bench/search_bench; a Release build)
# PAGES    HTML pages of the site made by bench/make_site.sh (default 20000)
# RUNS     timed runs of each command; the best is reported (default 5)
# TEXT     the texts to search for, each timed on its own (default: "#footer#", once in
#          every page, and "Consectetur", 90 times in every page)
#
# Both read the files from the page cache: one untimed run of each comes first.
set -euo pipefail

program=${1:-build-release/bench/search_bench}
pages=${2:-20000}
runs=${3:-5}
shift $(($# < 3 ? $# : 3))
texts=("$@")
((${#texts[@]})) || texts=("#footer#" "Consectetur")
[[ -x $program ]] || { echo "no program at $program (build it first)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-search.XXXXXX")
trap '[[ -n ${KEEP:-} ]] || rm -rf "$work"' EXIT
"$(dirname "$0")/make_site.sh" "$work" "$pages"
site=$work/site
source "$(dirname "$0")/timing.sh"

files=$(find "$site" -type f | wc -l)
size=$(du -sm "$site" | cut -f1)
printf 'site: %d pages, %d files, %d MB; best of %d runs; %s\n' "$pages" "$files" "$size" "$runs" \
    "$(uptime | sed 's/.*load average/load average/')"
for text in "${texts[@]}"; do
    grep -rFic -- "$text" "$site" > /dev/null || true
    "$program" "$site" "$text" > /dev/null
    grep_wall=() grep_cpu=() search_wall=() search_cpu=()
    for ((r = 0; r < runs; r++)); do
        read -r wall cpu < <(timed grep -rFic -- "$text" "$site")
        grep_wall+=("$wall") grep_cpu+=("$cpu")
        read -r wall cpu < <(timed "$program" "$site" "$text")
        search_wall+=("$wall") search_cpu+=("$cpu")
    done
    gw=$(printf '%s\n' "${grep_wall[@]}" | best)
    gc=$(printf '%s\n' "${grep_cpu[@]}" | best)
    sw=$(printf '%s\n' "${search_wall[@]}" | best)
    sc=$(printf '%s\n' "${search_cpu[@]}" | best)
    printf '\n"%s": %s\n' "$text" "$("$program" "$site" "$text")"
    printf '%-16s %8s %8s   %s\n' "" "wall ms" "cpu ms" "(wall of each run)"
    printf '%-16s %8d %8d   %s\n' "grep -rFic" "$gw" "$gc" "${grep_wall[*]}"
    printf '%-16s %8d %8d   %s\n' "search_bench" "$sw" "$sc" "${search_wall[*]}"
    awk -v sw="$sw" -v gw="$gw" -v sc="$sc" -v gc="$gc" \
        'BEGIN { printf "%-16s %8.2f %8.2f\n", "ratio", sw / gw, sc / (gc > 0 ? gc : 1) }'
done
