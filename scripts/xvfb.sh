# shellcheck shell=bash
# Sourced by the scripts that need a display when there is none.
# ensure_display WHO DIR: keeps the display there is; without one, starts Xvfb as start_xvfb does. XVFB_PID
# is the started server's pid, or empty; it is set even when the server fails to come up, so the caller's
# cleanup can end it.
ensure_display() {
    XVFB_PID=""
    [ -n "${DISPLAY:-}" ] || start_xvfb "$@"
}

# start_xvfb WHO DIR: starts a virtual X server, exports DISPLAY and sets XVFB_PID; WHO names the caller
# in its errors and DIR holds the server's log. Returns non-zero when the server does not come up.
start_xvfb() {
    local who=$1 dir=$2
    # -displayfd lets the server pick a free display number and tell us which.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
    # shellcheck disable=SC2034 # read by the caller
    XVFB_PID=$!
    for _ in $(seq 100); do
        [ -s "$dir/display" ] && break
        sleep 0.1
    done
    if ! [ -s "$dir/display" ]; then
        echo "$who: Xvfb did not start:" >&2
        cat "$dir/xvfb.log" >&2
        return 1
    fi
    DISPLAY=":$(head -n 1 "$dir/display")"
    export DISPLAY
}
