#!/usr/bin/env bash
# Builds the Debian package of a configured and built tree, unpacks it into a temporary root and
# checks it as Debian and a desktop would see it: lintian without errors or warnings, the manual
# pages, the desktop entry, the AppStream metainfo, the MIME type, the program's files, and the
# installed quorvel-publish publishing the example site when run from another folder.
#
#   scripts/check-package.sh BUILD_DIR VERSION [CPACK]
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
cpack=${3:-cpack}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(find "$work/package" -maxdepth 1 -name 'quorvel_*.deb' -print -quit)
[[ -n "$deb" ]] || fail "no package was made"
[[ "$(dpkg-deb -f "$deb" Package)" == quorvel ]] || fail "wrong package name"
[[ -n "$(dpkg-deb -f "$deb" Depends)" ]] || fail "the package names no dependencies"
root="$work/root"
dpkg-deb -x "$deb" "$root"
share="$root/usr/share"

# Debian's own check: an error or a warning fails. Informational tags are shown, not failed on:
# the test tree is a Debug build with the sanitizers (CPack strips it), which cannot use the
# fortified functions and keeps the compiler's .comment note; neither harms the package.
lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 \
    || { cat "$work/lintian.log" >&2; fail "lintian"; }
cat "$work/lintian.log"

for file in usr/bin/quorvel usr/bin/quorvel-publish usr/share/doc/quorvel/copyright \
    usr/share/man/man1/quorvel.1.gz usr/share/man/man1/quorvel-publish.1.gz \
    usr/share/quorvel/Help/welcome.html usr/share/quorvel/Defaults/Blank.HTML \
    usr/share/icons/hicolor/scalable/apps/org.quorvel.Quorvel.svg; do
    [[ -f "$root/$file" ]] || fail "missing /$file"
done
# The programs and nothing else: no test program, and no test switch in the editor.
[[ "$(ls "$root/usr/bin")" == "$(printf 'quorvel\nquorvel-publish')" ]] \
    || fail "unexpected programs in /usr/bin: $(ls "$root/usr/bin" | tr '\n' ' ')"
if grep -aq 'QUORVEL_TEST_' "$root/usr/bin/quorvel"; then fail "the installed quorvel holds a test switch"; fi

desktop-file-validate "$share/applications/org.quorvel.Quorvel.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$share/metainfo/org.quorvel.Quorvel.metainfo.xml" >"$work/appstream.log" 2>&1 \
    || { cat "$work/appstream.log" >&2; fail "metainfo"; }
grep -qx 'Exec=quorvel %f' "$share/applications/org.quorvel.Quorvel.desktop" || fail "Exec line"
grep -qx 'MimeType=application/x-quorvel-project;' "$share/applications/org.quorvel.Quorvel.desktop" \
    || fail "the desktop entry opens no project files"
mkdir -p "$work/mime"
cp -r "$share/mime/packages" "$work/mime/"
update-mime-database "$work/mime" >"$work/mime.log" 2>&1 || { cat "$work/mime.log" >&2; fail "MIME type"; }
grep -q '^50:application/x-quorvel-project:\*\.quorvel$' "$work/mime/globs2" || fail "no glob for *.quorvel"

# The installed program, started from elsewhere, publishes the example site.
cp "$build/examples/site.Quorvel" "$build/examples/Quorvel.cfg" "$work/"
cd /
[[ "$("$root/usr/bin/quorvel-publish" --version)" == "quorvel-publish $version" ]] || fail "wrong --version"
"$root/usr/bin/quorvel-publish" --quiet --dest "$work/public" --config "$work/Quorvel.cfg" "$work/site.Quorvel" \
    || fail "publishing the example site failed"
grep -q '<title>Example Site - Home</title>' "$work/public/index.html" || fail "the published page is wrong"
if grep -q '#PROJNAME#\|#FOOTER#' "$work/public/index.html"; then fail "placeholders left"; fi
# The manual page names every option that --help lists.
page=$(MANWIDTH=200 man -l "$share/man/man1/quorvel-publish.1.gz" 2>/dev/null)
for option in $("$root/usr/bin/quorvel-publish" --help | grep -o -- '^  --[a-z-]*'); do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$page" || fail "the manual page of quorvel-publish lacks $option"
done
echo "check-package: $(basename "$deb") is sound"
