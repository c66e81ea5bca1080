#!/usr/bin/env bash
# Times a re-publish of one changed page: `quorvel-publish --changed` against `rsync -a` of
# the same tree with the same one change, in the same run.
#
#   bench/republish_bench.sh [PROGRAM] [PAGES] [RUNS]
#
# PROGRAM  the quorvel-publish to time (default: build/bin/quorvel-publish; use a Release build)
# PAGES    pages of the site made by bench/make_site.sh (default 20000)
# RUNS     timed runs of each command, each after a change of its own; best and median are reported
#          (default 5)
#
# Both start from a first full publish (and a first full rsync copy) of the site; then, in
# each run, one page gets a new line and both commands bring their trees up to date.
set -euo pipefail

program=${1:-build/bin/quorvel-publish}
pages=${2:-20000}
runs=${3:-5}
[[ -x $program ]] || { echo "no program at $program (build it first)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-rebench.XXXXXX")
trap '[[ -n ${KEEP:-} ]] || rm -rf "$work"' EXIT
"$(dirname "$0")/make_site.sh" "$work" "$pages"
site=$work/site
project=$work/bench.Quorvel
settings=$work/Quorvel.cfg
page=$(printf '%s/dir%02d/page%05d.html' "$site" 7 7)

source "$(dirname "$0")/timing.sh"

"$program" --quiet --config "$settings" "$project" > /dev/null
rsync -a "$site/" "$work/mirror/"
sync

publish_wall=() publish_cpu=() rsync_wall=() rsync_cpu=() made=()
for ((r = 0; r < runs; r++)); do
    printf '<p>change %d</p>\n' "$r" >> "$page"
    sync
    read -r wall cpu < <(timed "$program" --changed --quiet --config "$settings" "$project")
    publish_wall+=("$wall") publish_cpu+=("$cpu")
    read -r wall cpu < <(timed rsync -a "$site/" "$work/mirror/")
    rsync_wall+=("$wall") rsync_cpu+=("$cpu")
done

# The last run must have made exactly the one page again.
unchanged=$("$program" --changed --dry-run --config "$settings" "$project" | grep -c ' - Would be created' || true)
[[ $unchanged == 0 ]] || { echo "a dry run after the last run would still make $unchanged files" >&2; exit 1; }
cmp -s <(sed 's/\r$//' "$work/out/dir07/page00007.html" | tail -1) <(printf '<p>change %d</p>\n' $((runs - 1))) ||
    { echo "the changed page was not published" >&2; exit 1; }

pm=$(printf '%s\n' "${publish_wall[@]}" | median)
rm_=$(printf '%s\n' "${rsync_wall[@]}" | median)
pw=$(printf '%s\n' "${publish_wall[@]}" | best)
pc=$(printf '%s\n' "${publish_cpu[@]}" | best)
rw=$(printf '%s\n' "${rsync_wall[@]}" | best)
rc=$(printf '%s\n' "${rsync_cpu[@]}" | best)
files_count=$(grep -m1 "^Count=" <(sed -n "/^\[Files\]/,\$p" "$project") | cut -d= -f2 | tr -d "\r")
printf 'pages %d, files %d, one page changed per run, best of %d runs\n' "$pages" "$files_count" "$runs"
printf '%-26s %8s %8s   %s\n' "" "wall ms" "cpu ms" "(wall of each run)"
printf '%-26s %8d %8d   %s\n' "rsync -a" "$rw" "$rc" "${rsync_wall[*]}"
printf '%-26s %8d %8d   %s\n' "quorvel-publish --changed" "$pw" "$pc" "${publish_wall[*]}"
awk -v pw="$pw" -v rw="$rw" -v pc="$pc" -v rc="$rc" \
    'BEGIN { printf "%-26s %8.2f %8.2f\n", "ratio", pw / rw, pc / (rc > 0 ? rc : 1) }'
awk -v pm="$pm" -v rm="$rm_" 'BEGIN { printf "median wall: rsync %d ms, quorvel-publish %d ms, ratio %.2f\n", rm, pm, pm / rm }'
