#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what desktops read from
# it: the launcher entry (desktop-file-validate: no error, no warning), the
# AppStream metainfo (appstreamcli: no error or warning), the man page (groff:
# no warning) and how the three name the program, its id and its icon.
# Usage: dist_check.sh BUILD_DIR APP_ID
set -euo pipefail
build=$1
id=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >/dev/null

desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
man=$prefix/share/man/man1/chromawick.1.gz
for f in "$desktop" "$metainfo" "$man" "$prefix/share/doc/chromawick/copyright" \
         "$prefix/share/doc/chromawick/changelog.gz" "$prefix/share/icons/hicolor/256x256/apps/$id.png"; do
    [ -f "$f" ] || fail "not installed: ${f#"$prefix"/}"
done

# The launcher entry: any message at all is a finding.
if [ -f "$desktop" ]; then
    report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate failed"
    [ -z "$report" ] || fail "desktop-file-validate: $report"
    grep -qx 'Exec=chromawick %f' "$desktop" || fail "the entry does not pass the file as %f"
    grep -qx "Icon=$id" "$desktop" || fail "the entry's icon is not named $id"
    grep -qx 'MimeType=application/x-nes-rom;' "$desktop" || fail "the entry lost its NES ROM type"
fi

# The metainfo: errors and warnings fail; the info and pedantic notes left are
# known (a control in <requires>, the upper-case letter of the id).
if [ -f "$metainfo" ]; then
    report=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || fail "appstreamcli validate: $report"
    if grep -E '^[EW]: ' <<<"$report"; then fail "appstreamcli reports errors or warnings"; fi
    report=$(appstreamcli validate-tree --no-net "$prefix" 2>&1) || fail "appstreamcli validate-tree: $report"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
        fail "the metainfo does not launch $id.desktop"
    version=$(sed -n 's/^project(Chromawick VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../CMakeLists.txt")
    grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
fi

# The man page: groff warnings, the sections a reader looks for, and every
# option that --help lists.
if [ -f "$man" ]; then
    report=$(zcat "$man" | groff -man -ww -z 2>&1) || fail "groff failed"
    [ -z "$report" ] || fail "groff: $report"
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILE 'EXIT STATUS' FILES 'SEE ALSO'; do
        zcat "$man" | grep -qx "\.SH \"\?$section\"\?" || fail "the man page has no $section section"
    done
    options=$(env -u DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/chromawick" --help | grep -oE '^  -[^ ]*, --[a-z-]+') ||
        fail "chromawick --help lists no options"
    while read -r short long; do
        # In the man source every dash of an option is written \-.
        entry=".BR ${short%,} \", \" $long"
        zcat "$man" | grep -qFx "${entry//-/\\-}" || fail "the man page's OPTIONS have no entry '$short $long'"
    done <<<"$options"
fi

[ "$failures" -eq 0 ] || exit 1
echo "desktop entry, metainfo and man page are clean"
