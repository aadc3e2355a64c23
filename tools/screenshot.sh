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

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A cookie of our own, so no other client can draw on the display.
auth=$work/Xauthority
touch "$auth"

# The first free display from :99 up. Another server may take a number between
# the check and the start, so a server that dies at once means try the next one.
display=
for n in $(seq 99 199); do
    if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then
        continue
    fi
    xauth -q -f "$auth" add ":$n" . "$(mcookie)"
    Xvfb ":$n" -auth "$auth" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
        [ -S "/tmp/.X11-unix/X$n" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -S "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
        display=:$n
        break
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
done
if [ -z "$display" ]; then
    echo "screenshot.sh: could not start Xvfb on any display from :99 to :199" >&2
    [ -s "$work/xvfb.log" ] && cat "$work/xvfb.log" >&2
    exit 1
fi

# Written in the work folder first, so a failed run leaves the old picture as it was.
mkdir -p "$(dirname "$out")"
DISPLAY=$display XAUTHORITY=$auth QT_QPA_PLATFORM=xcb "$program" "$work/screenshot.png"
mv -f "$work/screenshot.png" "$out"
echo "Wrote $out"
