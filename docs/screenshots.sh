#!/usr/bin/env bash
# Takes the main-window screenshots under xvfb-run, each with the example project loaded and two
# tabs open: docs/mainwindow.png (1600x1000) and the welcome page's
# resources/Help/images/workbench.png (a 1120x700 window, about the narrowest that shows the
# ribbon's captions whole, scaled to 600x375), docs/templates.png and docs/snippets.png, the
# tool pages of the template and snippet libraries, docs/browser.png, the file browser page,
# docs/insertimage.png and docs/about.png, the insert-image and About dialogs, docs/filechanged.png, the
# bar over a tab whose file another program changed, docs/search.png, the Find in Project panel
# after a search; then the pictures of the four settings
# dialogs, docs/wizard.png, docs/properties.png, docs/globaltags.png and docs/customtags.png.
#
#   docs/screenshots.sh [PROGRAM]     (default: build-rel/bin/quorvel)
#
# The example project is the one the build writes (build folder/examples/site.Quorvel), copied
# (to build folder/examples/with-tabs/, removed afterwards) with a [Desktop] section naming two
# of its files, as a project saved with two open tabs has.
# There is no window manager under xvfb-run, so the script sizes the window itself (Xlib's
# XMoveResizeWindow through python3's ctypes). Settings go to a temporary folder, never $HOME.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=docs/shot-common.sh
source "$root/docs/shot-common.sh"
locate_program "${1:-}"

run_in_xvfb 1600x1000 "$0" "$program"

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-shots.XXXXXX")
trap 'rm -rf "$work"' EXIT
use_private_home "$work"

site=$root/examples/site
# Beside the build's project, so the log line shows a checkout's path rather than a temporary one.
copy=$(dirname "$project")/with-tabs/site.Quorvel
mkdir -p "$(dirname "$copy")"
trap 'rm -rf "$work" "$(dirname "$copy")"' EXIT
{
    cat "$project"
    printf '\n[Desktop]\nCount=2\n1=%s\n2=%s\nCurrent=0\n' "$site/index.html" "$site/css/site.css"
} > "$copy"




start_program 300 "$work/quorvel.log" "$program" "$copy"

move_resize "$window" 0 0 1600 1000
sleep 3
import -window root "$root/docs/mainwindow.png"

move_resize "$window" 0 0 1120 700
sleep 3
import -window root -crop 1120x700+0+0 +repage -resize 600x375 -depth 8 "$root/resources/Help/images/workbench.png"

# The second and third tool-page tabs (above the project tree at 1600x1000), each page cropped.
move_resize "$window" 0 0 1600 1000
sleep 2
for shot in "templates 63" "snippets 108" "browser 151"; do
    read -r name x <<< "$shot"
    click "$x" 151
    sleep 2
    import -window root -crop 323x300+0+140 +repage -depth 8 "$root/docs/$name.png"
done

# Two modal dialogs over the window, each closed again with Escape: the insert-image dialog of
# the open page and the About dialog.
for shot in "insertimage|Create Image Tag|Control_L Shift_L I" "about|About Quorvel|Control_L F1"; do
    IFS='|' read -r name title keys <<< "$shot"
    click 800 500 # the keyboard back to the window, in the open page's editor
    # shellcheck disable=SC2086
    press $keys
    sleep 3
    dialog=$(xwininfo -root -children | awk -v t="\"$title" 'index($0, t) { print $1; exit }')
    [[ -n $dialog ]] || { echo "no dialog \"$title\"; see $work/quorvel.log" >&2; exit 1; }
    import -window "$dialog" -depth 8 "$root/docs/$name.png"
    # Without a window manager the dialog gets the keyboard only once it is clicked.
    read -r left top height < <(xwininfo -id "$dialog" |
        awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } /Height/ { h = $NF } END { print x, y, h }')
    click $((left + 4)) $((top + height - 4))
    press Escape
    sleep 1
done

# The changed-on-disk bar: the open page is edited (one letter typed), then changed on disk by
# another program (this script), so its tab keeps the text and offers Reload and Keep mine. The
# page is put back as it was, modification time included.
page=$site/index.html
cp -p "$page" "$work/index.html"
trap 'cp -p "$work/index.html" "$page"; rm -rf "$work" "$(dirname "$copy")"' EXIT
click 18 151 # the project tree beside it
sleep 1
click 800 500
press x
sleep 1
printf '<!-- changed by another program -->\n' >> "$page"
sleep 3
import -window root -crop 1600x420+0+0 +repage -depth 8 "$root/docs/filechanged.png"
cp -p "$work/index.html" "$page"

# The Find in Project panel (Shift+Ctrl+F) with the results of a search for "proj".
click 800 500
press Control_L Shift_L f
sleep 2
for key in p r o j Return; do press "$key"; done
sleep 3
import -window root -depth 8 "$root/docs/search.png"

kill "$pid"
wait "$pid" 2> /dev/null || true

# The four settings dialogs, as a user meets them on the way from an empty home folder to a
# published site: the window's end-to-end test saves each dialog when it first shows.
tests=$(realpath -m "$(dirname "$program")/../tests/workbench/test_projectsettings")
if [[ -x $tests ]]; then
    mkdir -p "$work/shots"
    # A sanitizer build would report the display libraries' leaks at exit; that is no failure here.
    QT_QPA_PLATFORM=xcb QUORVEL_DIALOG_SHOTS=$work/shots ASAN_OPTIONS=detect_leaks=0 \
        "$tests" --gtest_filter='NewSiteEndToEndTest.*' > "$work/shots.log" 2>&1 ||
        { echo "the dialogs' test failed; see $work/shots.log" >&2; exit 1; }
    for shot in frmWizNewProject:wizard frmDLGProperties:properties frmDLGBrioTags:globaltags \
        frmDLGCustomTags:customtags; do
        convert "$work/shots/${shot%%:*}.png" -depth 8 "$root/docs/${shot##*:}.png"
    done
else
    echo "no $tests: the dialogs' pictures are not taken" >&2
fi
