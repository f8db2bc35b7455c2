#!/usr/bin/env bash
# atspi-session.sh COMMAND [ARGUMENTS]: runs COMMAND on a desktop of its own, as a screen reader's user
# has it: a virtual X server, a D-Bus session bus, the accessibility bus with its registry, and Qt's
# AT-SPI bridge switched on. Always a display of its own, never the one there is: the bus launcher marks
# the display it serves. Everything it starts ends with it; COMMAND's exit status is its own.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
((${#@} > 0)) || {
    echo "usage: atspi-session.sh COMMAND [ARGUMENTS]" >&2
    exit 2
}

missing() {
    echo "atspi-session: $1 is missing (bash scripts/install-deps.sh installs it)" >&2
    exit 1
}
for needed in Xvfb dbus-run-session dbus-send; do
    command -v "$needed" >/dev/null || missing "$needed"
done
# The session bus starts the accessibility bus's launcher when asked for it.
[ -f /usr/share/dbus-1/services/org.a11y.Bus.service ] || missing "the accessibility bus (at-spi2-core)"

scratch=$(mktemp -d)
XVFB_PID=""
# shellcheck disable=SC2317 # called by the trap
cleanup() {
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

# The buses' sockets and the bridge's files stay in here, apart from any other session's.
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# shellcheck source=scripts/xvfb.sh
source "$here/../../scripts/xvfb.sh"
start_xvfb atspi-session "$scratch"

export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# Inside the session bus, asking for the accessibility bus's address starts its launcher, which the bus
# ends with itself; the registry starts on the accessibility bus when the first program asks for it.
status=0
# shellcheck disable=SC2016 # expanded by the inner shell
dbus-run-session -- bash -c '
    for _ in $(seq 100); do
        dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
            >/dev/null 2>&1 && break
        sleep 0.1
    done
    "$@"
' atspi-session "$@" 2> >(grep -v -e "Failed to set fd limit" -e "ctivat" >&2) || status=$?
exit "$status"
