#!/usr/bin/env bash
# Makes docs/screenshot.png, the README's picture of the main window: runs
# chromawick_screenshot from build/ (or $CHROMAWICK_BUILD_DIR) on a private
# Xvfb display, building it first when it is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CHROMAWICK_BUILD_DIR:-$root/build}
program=$build/bin/chromawick_screenshot
out=$root/docs/screenshot.png

# Without nes.pal beside it every cell would come out black.
if [ ! -x "$program" ] || [ ! -f "$build/bin/nes.pal" ]; then
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
    fi
    cmake --build "$build" --target chromawick_screenshot
fi

# shellcheck source=xvfb.sh
. "$root/tools/xvfb.sh"
work=$(mktemp -d)
cleanup() {
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
start_xvfb "$work"

# Written in the work folder first, so a failed run leaves the old picture as it was.
mkdir -p "$(dirname "$out")"
QT_QPA_PLATFORM=xcb "$program" "$work/screenshot.png"
mv -f "$work/screenshot.png" "$out"
echo "Wrote $out"
