#!/usr/bin/env bash
# Measures the built program on a private Xvfb display: the time from process
# start to its main window being mapped, the time from process start to the
# first frame against an empty and a one-label Qt window of the same client
# size, without and with a 5 MiB FILE (alternating runs), and its resident memory with no file open and with a 5,242,720-byte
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

# Start-up to the first frame, the main window taking turns with an empty
# window and a one-label window of the same client size, then with the 5 MiB
# file given to the main window and the label window (which reads it in one
# read): from process start, and from show() (the frame alone, once made).
frames=21
first_frame() { "$build/bin/chromawick_firstframe" "$1" "$(date +%s%N)" "${@:2}" 2>/dev/null; }
main_start=() main_frame=() empty_start=() empty_frame=() label_start=() label_frame=()
main_file_start=() main_file_frame=() label_file_start=() label_file_frame=()
for i in $(seq $frames); do
    read -r s f < <(first_frame main); main_start+=("$s"); main_frame+=("$f")
    read -r s f < <(first_frame empty); empty_start+=("$s"); empty_frame+=("$f")
    read -r s f < <(first_frame label); label_start+=("$s"); label_frame+=("$f")
    read -r s f < <(first_frame main "$work/big.nes"); main_file_start+=("$s"); main_file_frame+=("$f")
    read -r s f < <(first_frame label "$work/big.nes"); label_file_start+=("$s"); label_file_frame+=("$f")
done
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
ratio() { awk -v m="$1" -v e="$2" 'BEGIN {printf "%.2f", m / e}'; }
# compare WHAT OTHER_NAME MAIN_STARTS OTHER_STARTS MAIN_FRAMES OTHER_FRAMES (array names)
compare() {
    local -n a_start=$3 b_start=$4 a_frame=$5 b_frame=$6
    local ms bs mf bf
    ms=$(median "${a_start[@]}"); bs=$(median "${b_start[@]}")
    mf=$(median "${a_frame[@]}"); bf=$(median "${b_frame[@]}")
    echo "$1: process start to first frame: main window $ms ms, $2 $bs ms ($(ratio "$ms" "$bs") x);" \
        "show() to first frame: $mf ms against $bf ms ($(ratio "$mf" "$bf") x)"
}
echo "medians of $frames alternating runs:"
compare "no file" "empty window of the same client size" main_start empty_start main_frame empty_frame
compare "no file" "one-label window of that size" main_start label_start main_frame label_frame
compare "5,242,720-byte FILE" "one-label window reading it" main_file_start label_file_start main_file_frame \
    label_file_frame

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
