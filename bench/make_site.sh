#!/usr/bin/env bash
# Generates the benchmark site in a folder, for the benchmarks that need one:
#
#   bench/make_site.sh WORK [PAGES]
#
# Makes WORK/site (PAGES HTML pages of about 8 KB with five placeholders each, in 20 folders,
# default 2000; 300 binary images of about 60 KB, 100 CSS and 100 JS files), the project file
# WORK/bench.Quorvel listing them all (Destination Root WORK/out/) and the settings file
# WORK/Quorvel.cfg with two global tags.
set -euo pipefail

work=${1:?usage: make_site.sh WORK [PAGES]}
pages=${2:-2000}
mkdir -p "$work"
work=$(cd "$work" && pwd)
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

