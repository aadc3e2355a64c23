#!/usr/bin/env bash
# Installs the program into a scratch prefix, starts it from bin/ on a real
# X display (Xvfb), waits for its window titled "Chromawick", quits through
# File > Quit and expects a clean exit. With --program, starts that installed
# program (bin/chromawick of an unpacked package) instead.
# Usage: smoke_xvfb.sh BUILD_DIR | smoke_xvfb.sh --program PATH
set -euo pipefail
# shellcheck source=../tools/xvfb.sh
. "$(dirname "$0")/../tools/xvfb.sh"
prefix=$(mktemp -d)
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    stop_xvfb
    rm -rf "$prefix"
}
trap cleanup EXIT
fail() { echo "smoke test: $*" >&2; exit 1; }

if [ "$1" = --program ]; then
    program=$2
else
    cmake --install "$1" --prefix "$prefix" >/dev/null
    program=$prefix/bin/chromawick
fi
real=$(readlink -f "$program")
[ "$real" != "$program" ] || fail "bin/chromawick is not a link"
[ -f "$(dirname "$real")/nes.pal" ] || fail "no nes.pal beside the installed program"

start_xvfb "$prefix" || fail "no X display"

env -u QT_QPA_PLATFORM "$program" &
app_pid=$!
window=$(timeout 30 xdotool search --sync --name '^Chromawick$' | head -n 1) || fail "no window titled Chromawick"
[ -n "$window" ] || fail "no window titled Chromawick"
[ "$(xdotool getwindowname "$window")" = "Chromawick" ] || fail "window title is not exactly Chromawick"

# File > Quit, as a user would press it.
xdotool windowfocus --sync "$window"
xdotool key --delay 100 alt+f
sleep 0.5
xdotool key q

status=0
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after File > Quit"
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "the program exited with status $status"
echo "smoke test passed"
