#!/usr/bin/env bash
# Measures the built program on a private Xvfb display: the time from process
# start to its main window being mapped, the time from process start to the
# first frame against an empty Qt window of the same client size (alternating
# runs), and its resident memory with no file open and with a 5,242,720-byte
# file opened through File > Open...
# Usage: tools/measure.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${CHROMAWICK_BUILD_DIR:-$root/build}}
program=$build/bin/chromawick
# shellcheck source=xvfb.sh
. "$root/tools/xvfb.sh"
work=$(mktemp -d)
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work"
unset QT_QPA_PLATFORM

rss() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }

head -c 5242720 /dev/urandom >"$work/big.nes"

runs=5
total=0
for i in $(seq $runs); do
    start=$(date +%s%N)
    "$program" 2>/dev/null &
    app_pid=$!
    until xdotool search --onlyvisible --name '^Chromawick$' >/dev/null 2>&1; do sleep 0.005; done
    end=$(date +%s%N)
    total=$((total + (end - start) / 1000))
    if [ "$i" -lt "$runs" ]; then kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; fi
done
echo "start to window shown: $((total / runs / 1000)) ms (mean of $runs)"

# Start-up to the first frame, the main window and an empty one taking turns:
# from process start, and from show() (the frame alone, once the window is made).
frames=21
main_start=() main_frame=() empty_start=() empty_frame=()
for i in $(seq $frames); do
    read -r s f < <("$build/bin/chromawick_firstframe" main "$(date +%s%N)" 2>/dev/null)
    main_start+=("$s"); main_frame+=("$f")
    read -r s f < <("$build/bin/chromawick_firstframe" empty "$(date +%s%N)" 2>/dev/null)
    empty_start+=("$s"); empty_frame+=("$f")
done
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
ratio() { awk -v m="$1" -v e="$2" 'BEGIN {printf "%.2f", m / e}'; }
ms=$(median "${main_start[@]}"); es=$(median "${empty_start[@]}")
mf=$(median "${main_frame[@]}"); ef=$(median "${empty_frame[@]}")
echo "process start to first frame: main window $ms ms, empty window of the same client size $es ms ($(ratio "$ms" "$es") x)"
echo "show() to first frame: main window $mf ms, empty window $ef ms ($(ratio "$mf" "$ef") x); medians of $frames alternating runs"

sleep 0.5
before=$(rss "$app_pid")
echo "resident memory, no file open: $((before / 1024)) MiB"

window=$(xdotool search --onlyvisible --name '^Chromawick$' | head -n 1)
open_file() {
    xdotool windowfocus --sync "$window"
    xdotool key --delay 100 alt+f
    sleep 0.3
    xdotool key o
    sleep 1
    xdotool type --delay 10 "$1"
    xdotool key Return
    sleep 1.5
}
# A small file first, so the file dialog's own memory is not counted as the buffer's.
printf '\x0f\x16\x27\x38' >"$work/small.nes"
open_file "$work/small.nes"
small=$(rss "$app_pid")
echo "resident memory, 4-byte file open (after the file dialog): $((small / 1024)) MiB"
open_file "$work/big.nes"
big=$(rss "$app_pid")
echo "resident memory, 5,242,720-byte file open: $((big / 1024)) MiB (+$(((big - small) / 1024)) MiB for the file)"
