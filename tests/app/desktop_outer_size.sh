#!/usr/bin/env bash
# The real program on a desktop with a window manager: a virtual X server of its own with openbox. Once
# openbox has framed the window, its outer size, frame and caption bar included, is 800 x 576 and centred
# on the work area; a frame drawn anew is fitted again; a size set from outside is never undone.
#   desktop_outer_size.sh PROGRAM [--on-display]
# --on-display: on the display and window manager there are (an XWayland session of
# tests/desktop/weston-session.sh), where the program chooses its platform itself.
set -euo pipefail
program=${1:?usage: desktop_outer_size.sh PROGRAM [--on-display]}
on_display=0
[ "${2:-}" = --on-display ] && on_display=1
here=$(cd "$(dirname "$0")" && pwd)

for tool in Xvfb openbox xprop xwininfo xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "desktop_outer_size: $tool is missing (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
done

scratch=$(mktemp -d)
demo_pid=""
wm_pid=""
# shellcheck disable=SC2317 # called by the trap
cleanup() {
    for pid in "$demo_pid" "$wm_pid" "${XVFB_PID:-}"; do
        if [ -n "$pid" ]; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$scratch"
}
trap cleanup EXIT

if ((on_display)); then
    platform=()
else
    # shellcheck source=scripts/xvfb.sh
    source "$here/../../scripts/xvfb.sh"
    start_xvfb desktop_outer_size "$scratch"
    # Its key that takes the caption bar away and brings it back lets the frame change under the window.
    openbox --sm-disable --config-file "$here/../desktop/openbox-rc.xml" >"$scratch/openbox.log" 2>&1 &
    wm_pid=$!
    platform=(QT_QPA_PLATFORM=xcb)
fi

failed=0
fail() {
    echo "desktop_outer_size: FAIL: $*"
    failed=1
}

# until SECONDS COMMAND...: runs COMMAND every tenth of a second until it succeeds or SECONDS pass.
until_true() {
    local tries=$(($1 * 10))
    shift
    for _ in $(seq "$tries"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
if ! until_true 30 wm_running; then
    echo "desktop_outer_size: no window manager runs:" >&2
    cat "$scratch/openbox.log" >&2 2>/dev/null || true
    exit 1
fi

# Under the sanitizer build: not strict_string_checks, which takes the keyboard library's strndup strings
# on a real display for overflows (see scripts/soak.sh).
asan_options=${ASAN_OPTIONS:-}
env ASAN_OPTIONS="${asan_options//strict_string_checks=1/}" XDG_CONFIG_HOME="$scratch/config" "${platform[@]}" \
    "$program" >"$scratch/demo.log" 2>&1 &
demo_pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$demo_pid" --name '^Dravik Demo$' 2>/dev/null |
    head -n 1 || true)
if [ -z "$window" ]; then
    echo "desktop_outer_size: the window did not show within 60 s:" >&2
    cat "$scratch/demo.log" >&2
    exit 1
fi

# Reads the frame extents (left right top bottom), the client's place and size, and the outer rectangle
# they make, into the variables below.
read_geometry() {
    local extents
    extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ',')
    read -r left right top bottom <<<"${extents:-0 0 0 0}"
    read -r client_x client_y client_w client_h < <(xwininfo -id "$window" | awk '
        /Absolute upper-left X:/ { x = $NF }
        /Absolute upper-left Y:/ { y = $NF }
        /^  Width:/ { w = $NF }
        /^  Height:/ { h = $NF }
        END { print x, y, w, h }')
    outer_x=$((client_x - left))
    outer_y=$((client_y - top))
    outer_w=$((client_w + left + right))
    outer_h=$((client_h + top + bottom))
}

describe() {
    echo "frame extents (left, right, top, bottom) $left, $right, $top, $bottom;" \
        "client ${client_w}x${client_h} at $client_x,$client_y;" \
        "outer ${outer_w}x${outer_h} at $outer_x,$outer_y"
}

framed() {
    read_geometry
    ((left + right + top + bottom > 0))
}
outer_fits() {
    read_geometry
    ((outer_w == 800 && outer_h == 576))
}

# Whether the outer rectangle is centred on the work area (openbox's first desktop, the one shown)
# within a pixel of rounding; compared in half pixels.
read -r area_x area_y area_w area_h _ < <(xprop -root _NET_WORKAREA | sed -n 's/.* = //p' | tr -d ',')
centred() {
    local dx=$((2 * outer_x + outer_w - (2 * area_x + area_w)))
    local dy=$((2 * outer_y + outer_h - (2 * area_y + area_h)))
    ((dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2))
}
echo "desktop_outer_size: work area ${area_w}x${area_h} at $area_x,$area_y"

# ---- Framed by openbox ----
until_true 30 framed || fail "openbox reported no frame for the window"
until_true 30 outer_fits || true
echo "desktop_outer_size: framed: $(describe)"
outer_fits || fail "the outer size is not 800x576"
centred || fail "the outer rectangle is not centred on the work area"

# ---- Framed anew: the caption bar goes ----
before="$left $right $top $bottom"
xdotool windowactivate --sync "$window" key super+F12
changed() {
    read_geometry
    [ "$left $right $top $bottom" != "$before" ]
}
if until_true 30 changed; then
    until_true 30 outer_fits || true
    echo "desktop_outer_size: framed anew: $(describe)"
    outer_fits || fail "the outer size is not 800x576 after the frame changed"
    centred || fail "the outer rectangle is not centred after the frame changed"
else
    fail "the frame did not change on openbox's ToggleDecorations"
fi

# ---- Resized from outside, as the operator would: the window keeps that size from then on ----
xdotool windowsize "$window" 700 500
resized() {
    read_geometry
    ((client_w == 700 && client_h == 500))
}
until_true 30 resized || fail "the window did not take the size set from outside: $(describe)"
before="$left $right $top $bottom"
xdotool windowactivate --sync "$window" key super+F12
if until_true 30 changed; then
    # Whatever the window would do about the new frame it does within a moment; give it that moment.
    sleep 1
    read_geometry
    echo "desktop_outer_size: framed anew after the resize: $(describe)"
    ((client_w == 700 && client_h == 500)) || fail "the size set from outside was undone"
else
    fail "the frame did not change back on openbox's ToggleDecorations"
fi

if ! kill -0 "$demo_pid" 2>/dev/null; then
    fail "the program ended:"
    cat "$scratch/demo.log"
fi
if ((failed)); then
    echo "desktop_outer_size: FAILED"
    exit 1
fi
echo "desktop_outer_size: passed"
