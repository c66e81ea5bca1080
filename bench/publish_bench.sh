#!/usr/bin/env bash
# Times quorvel-publish against `cp -a` of the same generated site, in the same run.
#
#   bench/publish_bench.sh [PROGRAM] [PAGES] [RUNS]
#
# PROGRAM  the quorvel-publish to time (default: build/bin/quorvel-publish; use a Release build)
# PAGES    HTML pages of about 8 KB with five placeholders each, in 20 folders (default 2000)
# RUNS     timed runs of each command; best and median are reported (default 3)
#
# The site is made by bench/make_site.sh.
set -euo pipefail

program=${1:-build/bin/quorvel-publish}
pages=${2:-2000}
runs=${3:-3}
[[ -x $program ]] || { echo "no program at $program (build it first)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-bench.XXXXXX")
trap '[[ -n ${KEEP:-} ]] || rm -rf "$work"' EXIT
"$(dirname "$0")/make_site.sh" "$work" "$pages"
site=$work/site
project=$work/bench.Quorvel
settings=$work/Quorvel.cfg
files_count=$(grep -m1 "^Count=" <(sed -n "/^\[Files\]/,\$p" "$project") | cut -d= -f2)

source "$(dirname "$0")/timing.sh"

copy_wall=() copy_cpu=() publish_wall=() publish_cpu=()
for ((r = 0; r < runs; r++)); do
    rm -rf "$work/copy" "$work/out"
    sync
    read -r wall cpu < <(timed cp -a "$site" "$work/copy")
    copy_wall+=("$wall") copy_cpu+=("$cpu")
    rm -rf "$work/copy"
    sync
    read -r wall cpu < <(timed "$program" --quiet --config "$settings" "$project")
    publish_wall+=("$wall") publish_cpu+=("$cpu")
done

cm=$(printf '%s\n' "${copy_wall[@]}" | median)
pm=$(printf '%s\n' "${publish_wall[@]}" | median)
cw=$(printf '%s\n' "${copy_wall[@]}" | best)
cc=$(printf '%s\n' "${copy_cpu[@]}" | best)
pw=$(printf '%s\n' "${publish_wall[@]}" | best)
pc=$(printf '%s\n' "${publish_cpu[@]}" | best)
size=$(du -sm "$site" | cut -f1)
printf 'pages %d, files %d, %d MB, project file %d KB, best of %d runs\n' "$pages" "$files_count" "$size" \
    $(($(stat -c %s "$project") / 1024)) "$runs"
printf '%-16s %8s %8s   %s\n' "" "wall ms" "cpu ms" "(wall of each run)"
printf '%-16s %8d %8d   %s\n' "cp -a" "$cw" "$cc" "${copy_wall[*]}"
printf '%-16s %8d %8d   %s\n' "quorvel-publish" "$pw" "$pc" "${publish_wall[*]}"
awk -v pw="$pw" -v cw="$cw" -v pc="$pc" -v cc="$cc" \
    'BEGIN { printf "%-16s %8.2f %8.2f\n", "ratio", pw / cw, pc / (cc > 0 ? cc : 1) }'
awk -v pm="$pm" -v cm="$cm" 'BEGIN { printf "median wall: cp -a %d ms, quorvel-publish %d ms, ratio %.2f\n", cm, pm, pm / cm }'
