#!/usr/bin/env bash
# openbox-session.sh COMMAND [ARGUMENTS]: runs COMMAND on a virtual X server of its own (Xvfb) managed by
# openbox, an X window manager that frames, minimises and restores windows as a desktop's does, on Qt's
# xcb platform. DRAVIK_WINDOW_MANAGER tells COMMAND there is one. Everything started ends with the
# session; COMMAND's exit status is its own.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
(($# > 0)) || {
    echo "usage: openbox-session.sh COMMAND [ARGUMENTS]" >&2
    exit 2
}
for tool in Xvfb openbox xprop xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "openbox-session: $tool is missing (bash scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
done

scratch=$(mktemp -d)
wm_pid=""
# shellcheck disable=SC2317 # called by the trap
cleanup() {
    for pid in "$wm_pid" "${XVFB_PID:-}"; do
        if [ -n "$pid" ]; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$scratch"
}
trap cleanup EXIT

# shellcheck source=scripts/xvfb.sh
source "$here/../../scripts/xvfb.sh"
start_xvfb openbox-session "$scratch"
openbox --sm-disable --config-file "$here/openbox-rc.xml" >"$scratch/openbox.log" 2>&1 &
wm_pid=$!
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
for _ in $(seq 300); do
    wm_running && break
    sleep 0.1
done
if ! wm_running; then
    echo "openbox-session: openbox did not start:" >&2
    cat "$scratch/openbox.log" >&2
    exit 1
fi

export QT_QPA_PLATFORM=xcb DRAVIK_WINDOW_MANAGER=openbox
# Under the sanitizer build: not strict_string_checks, which takes the keyboard library's strndup strings
# on a real display for overflows (see scripts/soak.sh).
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="${ASAN_OPTIONS//strict_string_checks=1/}"
fi
status=0
"$@" || status=$?
exit "$status"
