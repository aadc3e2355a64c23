#!/usr/bin/env bash
# Checks a built chromawick_<version>_<arch>.deb: lintian finds no error (its
# other tags are shown), the package holds what it must, and the program
# unpacked from it answers --version and passes the Xvfb smoke test.
# Usage: deb_check.sh PACKAGE.deb
set -euo pipefail
deb=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

version=$(sed -n 's/^project(Chromawick VERSION \([0-9.]*\).*/\1/p' "$here/../CMakeLists.txt")
[ "$(basename "$deb")" = "chromawick_${version}_$(dpkg --print-architecture).deb" ] ||
    fail "$(basename "$deb") is not named after version $version"

# lintian warns that it runs as root in CI; that line is not about the package.
lintian --fail-on error --display-info "$deb" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian reports errors"

depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 zlib1g fonts-liberation; do
    grep -q "\b$d\b" <<<"$depends" || fail "Depends lacks $d: $depends"
done

[ "$(dpkg-deb -f "$deb" Recommends)" = libretro-nestopia ] || fail "Recommends is not libretro-nestopia"
[ "$(dpkg-deb -f "$deb" Provides)" = libretro-frontend ] || fail "Provides is not libretro-frontend"

dpkg-deb -x "$deb" "$root"
for f in usr/lib/chromawick/chromawick usr/lib/chromawick/nes.pal usr/share/doc/chromawick/copyright \
         usr/share/doc/chromawick/changelog.gz usr/share/man/man1/chromawick.1.gz \
         usr/share/applications/org.chromawick.Chromawick.desktop \
         usr/share/metainfo/org.chromawick.Chromawick.metainfo.xml; do
    [ -f "$root/$f" ] || fail "the package has no /$f"
done
[ "$(readlink "$root/usr/bin/chromawick")" = ../lib/chromawick/chromawick ] ||
    fail "/usr/bin/chromawick is not a relative link to the program"

# Without a display: --version is answered before Qt looks for one.
shown=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/chromawick" --version) ||
    fail "chromawick --version failed"
[ "$shown" = "chromawick $version" ] || fail "chromawick --version printed '$shown'"

"$here/smoke_xvfb.sh" --program "$root/usr/bin/chromawick"
echo "package check passed: $(basename "$deb")"
