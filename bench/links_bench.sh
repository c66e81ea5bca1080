#!/usr/bin/env bash
# Times the link check: quorvel-publish with and without --check-links on the generated site,
# its pages given links to each other, to the style sheets, scripts and images, and one broken.
#
#   bench/links_bench.sh [PROGRAM] [PAGES] [RUNS]
#
# Then it times the check of single hostile pages (deeply nested, a huge srcset, the largest
# page checked) on a one-page site: each must cost time linear in its size.
#
# PROGRAM  the quorvel-publish to time (default: build/bin/quorvel-publish; use a Release build)
# PAGES    HTML pages, as for bench/make_site.sh (default 20000)
# RUNS     timed runs of each command; the best is reported (default 3)
set -euo pipefail

program=${1:-build/bin/quorvel-publish}
pages=${2:-20000}
runs=${3:-3}
[[ -x $program ]] || { echo "no program at $program (build it first)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-links.XXXXXX")
trap '[[ -n ${KEEP:-} ]] || rm -rf "$work"' EXIT
"$(dirname "$0")/make_site.sh" "$work" "$pages"
project=$work/bench.Quorvel
settings=$work/Quorvel.cfg

# Ten references a page: its neighbours, root-relative and relative, a style sheet, a script,
# two images (one through srcset), a fragment, an outside address, and a page that is not there.
for ((i = 0; i < pages; i++)); do
    next=$(((i + 1) % pages))
    prev=$(((i + pages - 1) % pages))
    printf '<nav><a href="/dir%02d/page%05d.html">next</a> <a href="../dir%02d/page%05d.html#top">prev</a>\n<link rel="stylesheet" href="../css/style%03d.css"><script src="../js/script%03d.js"></script>\n<img src="../img/image%03d.png" srcset="../img/image%03d.png 2x"> <a href="#top">top</a>\n<a href="https://example.com/">out</a> <a href="page%05d.html?x=1">self</a> <a href="gone%05d.html">gone</a></nav>\n' \
        $((next % 20)) "$next" $((prev % 20)) "$prev" $((i % 100)) $((i % 100)) $((i % 300)) \
        $(((i + 1) % 300)) "$i" "$i" >> "$(printf '%s/site/dir%02d/page%05d.html' "$work" $((i % 20)) "$i")"
done

source "$(dirname "$0")/timing.sh"

plain_wall=() plain_cpu=() checked_wall=() checked_cpu=()
for ((r = 0; r < runs; r++)); do
    rm -rf "$work/out"
    sync
    read -r wall cpu < <(timed "$program" --quiet --config "$settings" "$project")
    plain_wall+=("$wall") plain_cpu+=("$cpu")
    rm -rf "$work/out"
    sync
    read -r wall cpu < <(timed "$program" --quiet --check-links --config "$settings" "$project" || true)
    checked_wall+=("$wall") checked_cpu+=("$cpu")
done
broken=$("$program" --quiet --check-links --config "$settings" "$project" | tail -1 || true)

pw=$(printf '%s\n' "${plain_wall[@]}" | best)
pc=$(printf '%s\n' "${plain_cpu[@]}" | best)
cw=$(printf '%s\n' "${checked_wall[@]}" | best)
cc=$(printf '%s\n' "${checked_cpu[@]}" | best)
printf 'pages %d, 10 references a page, best of %d runs; last line: %s\n' "$pages" "$runs" "$broken"
printf '%-22s %8s %8s   %s\n' "" "wall ms" "cpu ms" "(wall of each run)"
printf '%-22s %8d %8d   %s\n' "publish" "$pw" "$pc" "${plain_wall[*]}"
printf '%-22s %8d %8d   %s\n' "publish --check-links" "$cw" "$cc" "${checked_wall[*]}"
printf '%-22s %8d %8d\n' "the check" $((cw - pw)) $((cc - pc))

# One page at a time in a one-page site: published, then checked.
"$(dirname "$0")/make_site.sh" "$work/hostile" 1 > /dev/null
hostile_page=$work/hostile/site/dir00/page00000.html
repeat() { # TEXT TIMES
    local text=$1 times=$2 chunk=$1 n=1
    while ((n * 2 <= times)); do chunk+=$chunk; n=$((n * 2)); done
    local out=
    for ((k = 0; k < times / n; k++)); do out+=$chunk; done
    for ((k = 0; k < times % n; k++)); do out+=$text; done
    printf '%s' "$out"
}
hostile() { # NAME CONTENT-MAKING COMMAND...
    local name=$1
    shift
    "$@" > "$hostile_page"
    rm -rf "$work/hostile/out"
    local size wall cpu line
    size=$(stat -c %s "$hostile_page")
    local walls=() cpus=()
    for ((r = 0; r < runs; r++)); do
        rm -rf "$work/hostile/out"
        read -r wall cpu < <(timed "$program" --quiet --check-links --config "$work/hostile/Quorvel.cfg" \
            "$work/hostile/bench.Quorvel" || true)
        walls+=("$wall") cpus+=("$cpu")
    done
    wall=$(printf '%s\n' "${walls[@]}" | best)
    cpu=$(printf '%s\n' "${cpus[@]}" | best)
    line=$("$program" --quiet --check-links --config "$work/hostile/Quorvel.cfg" "$work/hostile/bench.Quorvel" |
        grep -o -e 'Links not checked: .*' -e '^[0-9]* - Broken Links' | head -1 || true)
    printf '%-34s %9d %8d %8d   %s\n' "$name" "$size" "$wall" "$cpu" "$line"
}
deep() { repeat "$2" "$1"; printf '<a href="gone.html">'; }
srcset() { printf '<img srcset="'; repeat 'img/a.png 1x,
/img/b.png 2x, ' "$1"; printf '">'; }
flat() { repeat '<p><a href="page00000.html">self</a> <a href="gone.html">gone</a></p>
' "$1"; }
printf '\n%-34s %9s %8s %8s   %s\n' "hostile page, --check-links" "bytes" "wall ms" "cpu ms" "(result; best of $runs)"
hostile "one link (the run's own cost)" flat 1
hostile "nested 60,000 deep" deep 60000 '<div class="section-body" data-level="deep">'
hostile "nested 200,000 deep" deep 200000 '<div>'
hostile "srcset of 2 x 30,000 addresses" srcset 30000
hostile "flat, 2 x 117,000 links" flat 117000
hostile "flat, 2 x 130,000 links" flat 130000
