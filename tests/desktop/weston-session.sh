#!/usr/bin/env bash
# weston-session.sh MODE COMMAND [ARGUMENTS]: runs COMMAND in a Wayland session of its own, a real
# compositor (Weston, headless, 1920 x 1080) as a desktop user has one, with QT_QPA_PLATFORM unset so the
# program chooses its platform itself. MODE:
#   wayland           Wayland only: no X server (WAYLAND_DISPLAY, no DISPLAY)
#   xwayland          with XWayland, Weston's own X window manager (WAYLAND_DISPLAY and DISPLAY)
#   xwayland-openbox  with an XWayland server of its own managed by openbox, an X window manager that
#                     states its frames and work area as GNOME's and KDE's do
# DRAVIK_SESSION tells COMMAND the mode. Weston's debug protocol is on, so weston-debug reads its scene
# graph and protocol. Everything started ends with the session; COMMAND's exit status is its own. Exits 77
# (skipped) where Weston or XWayland cannot start on this machine, except under CI, where that fails.
# shellcheck disable=SC2317 # the small tests below are run through until_true
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mode=${1:-}
case "$mode" in
wayland | xwayland | xwayland-openbox) shift ;;
*)
    echo "usage: weston-session.sh wayland|xwayland|xwayland-openbox COMMAND [ARGUMENTS]" >&2
    exit 2
    ;;
esac
((${#@} > 0)) || {
    echo "weston-session: no command" >&2
    exit 2
}

needed=(weston weston-debug)
[ "$mode" = wayland ] || needed+=(Xwayland xprop)
[ "$mode" = xwayland-openbox ] && needed+=(openbox)
for tool in "${needed[@]}"; do
    if ! command -v "$tool" >/dev/null; then
        echo "weston-session: $tool is missing (bash scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
done

scratch=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$scratch"
}
trap cleanup EXIT

# cannot WHAT LOG: this machine cannot run the session.
cannot() {
    echo "weston-session: $1:" >&2
    cat "$2" >&2 2>/dev/null || true
    if [ "${CI:-}" = true ]; then
        exit 1
    fi
    echo "weston-session: skipped" >&2
    exit 77
}

# until_true SECONDS COMMAND...: runs COMMAND every tenth of a second until it succeeds or SECONDS pass.
until_true() {
    local tries=$(($1 * 10))
    shift
    for _ in $(seq "$tries"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# The session's sockets stay in here, apart from any other session's.
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export WAYLAND_DISPLAY=dravik-session
xwayland=()
[ "$mode" = xwayland ] && xwayland=(--xwayland)
weston --backend=headless-backend.so --width=1920 --height=1080 --socket="$WAYLAND_DISPLAY" --idle-time=0 \
    --no-config --debug "${xwayland[@]}" >"$scratch/weston.log" 2>&1 &
weston_pid=$!
pids+=("$weston_pid")
# Up once its debug protocol answers; given up on as soon as it ends.
compositor_up() { weston-debug -l >/dev/null 2>&1 || ! kill -0 "$weston_pid" 2>/dev/null; }
until_true 20 compositor_up
weston-debug -l >/dev/null 2>&1 || cannot "Weston did not start" "$scratch/weston.log"

case "$mode" in
xwayland)
    # Weston starts its X server when the first X client connects.
    x_listening() { grep -q 'xserver listening on display' "$scratch/weston.log"; }
    until_true 20 x_listening || cannot "Weston's XWayland did not start" "$scratch/weston.log"
    DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$scratch/weston.log" | head -n 1)
    export DISPLAY
    x_up() { xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1; }
    until_true 20 x_up || cannot "Weston's XWayland did not answer" "$scratch/weston.log"
    ;;
xwayland-openbox)
    # A rootful XWayland: its root window is one Wayland window, inside which openbox manages.
    Xwayland -displayfd 3 -nolisten tcp -noreset 3>"$scratch/display" >"$scratch/xwayland.log" 2>&1 &
    pids+=($!)
    display_known() { [ -s "$scratch/display" ]; }
    until_true 20 display_known || cannot "XWayland did not start" "$scratch/xwayland.log"
    DISPLAY=":$(head -n 1 "$scratch/display")"
    export DISPLAY
    openbox --sm-disable --config-file "$here/openbox-rc.xml" >"$scratch/openbox.log" 2>&1 &
    pids+=($!)
    wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
    until_true 20 wm_running || cannot "openbox did not start on XWayland" "$scratch/openbox.log"
    ;;
esac

export DRAVIK_SESSION=$mode
status=0
"$@" || status=$?
exit "$status"
