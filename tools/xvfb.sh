# Sourced by the scripts that need a private X display (bash).
# start_xvfb WORKDIR: starts Xvfb on the first free display from :99 up with a
# cookie of its own, exports DISPLAY and XAUTHORITY, and sets xvfb_pid.
# stop_xvfb: ends it. Callers put stop_xvfb in their EXIT trap.

xvfb_pid=""

start_xvfb() {
    local work=$1 n
    export XAUTHORITY=$work/Xauthority
    touch "$XAUTHORITY"
    # Another server may take a number between the check and the start, so a
    # server that dies at once means: try the next number.
    for n in $(seq 99 199); do
        if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then
            continue
        fi
        xauth -q -f "$XAUTHORITY" add ":$n" . "$(mcookie)"
        Xvfb ":$n" -auth "$XAUTHORITY" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
        xvfb_pid=$!
        for _ in $(seq 50); do
            [ -S "/tmp/.X11-unix/X$n" ] && break
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.1
        done
        if [ -S "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
            export DISPLAY=:$n
            return 0
        fi
        stop_xvfb
    done
    echo "could not start Xvfb on any display from :99 to :199" >&2
    [ -s "$work/xvfb.log" ] && cat "$work/xvfb.log" >&2
    return 1
}

stop_xvfb() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=""
    fi
}
