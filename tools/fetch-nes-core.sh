#!/usr/bin/env bash
# Unpacks Debian's NES engine (libretro-nestopia) into a folder for the tests,
# without installing it and so without the frontend the package depends on.
# Does nothing when it is there already.
# Usage: tools/fetch-nes-core.sh FOLDER   (prints the core's path)
set -euo pipefail
dest=${1:?usage: $0 FOLDER}
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
core=$dest/usr/lib/$multiarch/libretro/nestopia_libretro.so
if [ ! -f "$core" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    # As root apt downloads as its own user, which must be able to write here;
    # the folder is that user's alone, so no one else can put a file in it.
    if [ "$(id -u)" = 0 ] && id _apt >/dev/null 2>&1; then chown _apt "$work"; fi
    (cd "$work" && apt-get download -q libretro-nestopia >&2)
    mkdir -p "$dest"
    dpkg-deb -x "$work"/libretro-nestopia_*.deb "$dest"
fi
[ -f "$core" ] || { echo "no $core in the package" >&2; exit 1; }
echo "$core"
