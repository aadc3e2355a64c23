#!/usr/bin/env bash
# Installs what building and running need (not the test tools), builds the
# program and its palette (not the tests), and starts Chromawick with the
# arguments given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CHROMAWICK_BUILD_DIR:-$root/build}
CHROMAWICK_BUILD_TARGETS=chromawick "$root/tools/build.sh"
# Without Debian's libretro-nestopia installed, the Game window runs the engine
# the build tree unpacked for the tests, if there is one.
if [ -z "${CHROMAWICK_LIBRETRO_CORE:-}" ]; then
    multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
    unpacked=$build/nes-core/usr/lib/$multiarch/libretro/nestopia_libretro.so
    if [ ! -e "/usr/lib/$multiarch/libretro/nestopia_libretro.so" ] && [ -f "$unpacked" ]; then
        export CHROMAWICK_LIBRETRO_CORE=$unpacked
    fi
fi
exec "$build/bin/chromawick" "$@"
