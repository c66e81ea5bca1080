#!/usr/bin/env bash
# Times quorvel-publish against `cp -a` of the same generated site, in the same run.
#
#   bench/publish_bench.sh [PROGRAM] [PAGES] [RUNS]
#
# PROGRAM  the quorvel-publish to time (default: build/bin/quorvel-publish; use a Release build)
# PAGES    HTML pages of about 8 KB with five placeholders each, in 20 folders (default 2000)
# RUNS     timed runs of each command; the best is reported (default 3)
#
# The site also holds 300 binary images of about 60 KB, 100 CSS and 100 JS files; the project
# file lists them all and the settings file holds two global tags.
set -euo pipefail

program=${1:-build/bin/quorvel-publish}
pages=${2:-2000}
runs=${3:-3}
[[ -x $program ]] || { echo "no program at $program (build it first)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-bench.XXXXXX")
trap '[[ -n ${KEEP:-} ]] || rm -rf "$work"' EXIT
site=$work/site
mkdir -p "$site"/{css,js,img}
for d in $(seq -w 0 19); do mkdir -p "$site/dir$d"; done

files=()
filler=$(printf '<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor.</p>\n%.0s' $(seq 90))
for ((i = 0; i < pages; i++)); do
    f=$(printf '%s/dir%02d/page%05d.html' "$site" $((i % 20)) "$i")
    printf '<html><head><title>#PROJNAME# - page %d</title></head><body>\n<h1>#PROJAUTHOR#</h1>\n%s\n<p>#SIGN#</p>\n<p>#COPY#</p>\n#FOOTER#\n</body></html>\n' \
        "$i" "$filler" > "$f"
    files+=("$f")
done
for ((i = 0; i < 300; i++)); do
    f=$(printf '%s/img/image%03d.png' "$site" "$i")
    head -c 61440 /dev/urandom > "$f"
    files+=("$f")
done
for ((i = 0; i < 100; i++)); do
    f=$(printf '%s/css/style%03d.css' "$site" "$i")
    printf 'body { margin: %dpx; }\n.c%d { color: #336699; }\n' "$i" "$i" > "$f"
    files+=("$f")
    f=$(printf '%s/js/script%03d.js' "$site" "$i")
    printf '// #PROJNAME#\nfunction f%d() { return "%d"; }\n' "$i" "$i" > "$f"
    files+=("$f")
done

project=$work/bench.Quorvel
{
    printf '[Header]\nName=Bench Site\nAuthor=Bench Author\n'
    printf '[Options]\nSaveOnPublish=1\nBrioTag=1\nLog=1\n'
    printf '[Publishing]\nSourceRoot=%s/\nDestRoot=%s/out/\nOverwrite=1\nDuplicateDirs=1\n' "$site" "$work"
    printf '[BrioTags]\nCount=1\n1=FOOTER\n[FOOTER_Define]\nCount=2\n1=<footer>\n2=</footer>\n'
    printf '[Files]\nCount=%d\n' "${#files[@]}"
    for ((i = 0; i < ${#files[@]}; i++)); do printf '%d=%s\n' $((i + 1)) "${files[i]}"; done
} > "$project"
settings=$work/Quorvel.cfg
printf '[GlobalBrioTags]\nCount=2\n1=SIGN\n2=COPY\n[SIGN_GlobalDefine]\nCount=1\n1=Signed\n[COPY_GlobalDefine]\nCount=1\n1=(c) 2025\n' > "$settings"

# Runs a command and prints "wall user+system" in milliseconds.
timed() {
    local TIMEFORMAT='%3R %3U %3S' report
    report=$({ time "$@" > /dev/null; } 2>&1)
    awk '{ printf "%d %d\n", $1 * 1000, ($2 + $3) * 1000 }' <<< "$report"
}
best() { sort -n | head -1; }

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

cw=$(printf '%s\n' "${copy_wall[@]}" | best)
cc=$(printf '%s\n' "${copy_cpu[@]}" | best)
pw=$(printf '%s\n' "${publish_wall[@]}" | best)
pc=$(printf '%s\n' "${publish_cpu[@]}" | best)
size=$(du -sm "$site" | cut -f1)
printf 'pages %d, files %d, %d MB, project file %d KB, best of %d runs\n' "$pages" "${#files[@]}" "$size" \
    $(($(stat -c %s "$project") / 1024)) "$runs"
printf '%-16s %8s %8s   %s\n' "" "wall ms" "cpu ms" "(wall of each run)"
printf '%-16s %8d %8d   %s\n' "cp -a" "$cw" "$cc" "${copy_wall[*]}"
printf '%-16s %8d %8d   %s\n' "quorvel-publish" "$pw" "$pc" "${publish_wall[*]}"
awk -v pw="$pw" -v cw="$cw" -v pc="$pc" -v cc="$cc" \
    'BEGIN { printf "%-16s %8.2f %8.2f\n", "ratio", pw / cw, pc / (cc > 0 ? cc : 1) }'
