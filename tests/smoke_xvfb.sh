#!/usr/bin/env bash
# Installs the program into a scratch prefix and runs it on a real X display
# (Xvfb) three ways: started bare, it shows its window titled "Chromawick"
# and ends cleanly through File > Quit; started with a FILE, and launched
# through its launcher entry with one (gio launch), File > Save writes to
# that FILE. With --program, runs that installed program (bin/chromawick of
# an unpacked package) instead.
# Usage: smoke_xvfb.sh BUILD_DIR | smoke_xvfb.sh --program PATH
set -euo pipefail
# shellcheck source=../tools/xvfb.sh
. "$(dirname "$0")/../tools/xvfb.sh"
work=$(mktemp -d)
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "smoke test: $*" >&2; exit 1; }

if [ "$1" = --program ]; then
    program=$2
else
    cmake --install "$1" --prefix "$work/prefix" >/dev/null
    program=$work/prefix/bin/chromawick
fi
real=$(readlink -f "$program")
[ "$real" != "$program" ] || fail "bin/chromawick is not a link"
[ -f "$(dirname "$real")/nes.pal" ] || fail "no nes.pal beside the installed program"
entry=$(dirname "$program")/../share/applications/org.chromawick.Chromawick.desktop
[ -f "$entry" ] || fail "no launcher entry installed beside bin/"

start_xvfb "$work" || fail "no X display"
unset QT_QPA_PLATFORM

window=""
await_window() {
    window=$(timeout 30 xdotool search --sync --name '^Chromawick$' | head -n 1) || fail "no window titled Chromawick ($1)"
    [ -n "$window" ] || fail "no window titled Chromawick ($1)"
    [ "$(xdotool getwindowname "$window")" = "Chromawick" ] || fail "window title is not exactly Chromawick ($1)"
    xdotool windowfocus --sync "$window"
}

# An item of the File menu by its access key, as a user would press it.
file_menu() {
    xdotool key --delay 100 alt+f
    sleep 0.5
    xdotool key "$1"
}

# Quits through File > Quit and waits for the end of process $1.
quit() {
    file_menu q
    for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
    fail "the program did not end after File > Quit ($2)"
}

# Bare: the window, then a clean exit.
"$program" &
app_pid=$!
await_window "no FILE"
quit "$app_pid" "no FILE"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "the program exited with status $status"

# With a FILE: Save writes that file (the same bytes, so its time stamp shows it).
rom="$work/smoke rom.nes"
printf '\x0f\x16\x27\x38' >"$rom"
touch -d '2001-01-01' "$rom"
saved_by() {
    await_window "$1"
    file_menu s
    for _ in $(seq 50); do
        [ "$(stat -c %Y "$rom")" != "$(date -d 2001-01-01 +%s)" ] && return 0
        sleep 0.1
    done
    fail "File > Save did not write FILE ($1)"
}

"$program" "$rom" &
app_pid=$!
saved_by "chromawick FILE"
quit "$app_pid" "chromawick FILE"
wait "$app_pid" || fail "the program started with FILE did not exit cleanly"
app_pid=""

# Qt's own options are taken out before FILE is looked for.
touch -d '2001-01-01' "$rom"
"$program" -style Fusion "$rom" &
app_pid=$!
saved_by "a Qt option and FILE"
quit "$app_pid" "a Qt option and FILE"
wait "$app_pid" || fail "the program started with a Qt option and FILE did not exit cleanly"
app_pid=""

touch -d '2001-01-01' "$rom"
PATH=$(dirname "$program"):$PATH gio launch "$entry" "$rom" || fail "gio launch failed"
saved_by "the launcher entry"
app_pid=$(xdotool getwindowpid "$window") || fail "the launched window has no process id"
quit "$app_pid" "the launcher entry"
app_pid=""
echo "smoke test passed"
