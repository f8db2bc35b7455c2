#!/usr/bin/env bash
# orca-speech.sh PROGRAM [OUT]: what Orca says of the window, by hand (Orca is no CI dependency:
# apt-get install orca). On a desktop of its own (atspi-session.sh) it starts PROGRAM listening on a
# loopback port with both announce choices on, starts Orca with its debug log, then sends a burst of five
# bulletins, a flood of bulletins, a burst of log lines and opens a context menu. Orca's speech (its
# "SPEECH OUTPUT" lines), phase by phase, goes to OUT (default: orca-speech.txt), the program's standard error to
# OUT.stderr, Orca's whole debug log to OUT.orca-debug.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:?usage: orca-speech.sh PROGRAM [OUT]}")
out=$(realpath -m "${2:-orca-speech.txt}")
command -v orca >/dev/null || {
    echo "orca-speech: orca is missing (apt-get install orca)" >&2
    exit 1
}

export ORCA_SPEECH_PROGRAM=$program ORCA_SPEECH_OUT=$out
# shellcheck disable=SC2016 # expanded inside the session
exec bash "$here/atspi-session.sh" bash -c '
    set -euo pipefail
    work=$(mktemp -d)
    trap "kill \$app \$orca \$wm 2>/dev/null; rm -rf \$work" EXIT
    export HOME=$work XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state
    mkdir -p "$XDG_CONFIG_HOME/dravik-demo"
    printf "[accessibility]\nannounceBulletins=true\nannounceLogLines=true\n" \
        >"$XDG_CONFIG_HOME/dravik-demo/dravik-demo.conf"
    # A window manager, as the operator has: it makes the window active as Orca expects.
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm=$!
    sleep 1
    port=5599
    "$ORCA_SPEECH_PROGRAM" --port "$port" --listen 2>"$work/program.stderr" &
    app=$!
    sleep 3
    orca --debug-file "$work/orca.debug" >/dev/null 2>&1 &
    orca=$!
    for _ in $(seq 240); do
        grep -q "Screen reader on" "$work/orca.debug" 2>/dev/null && break
        sleep 0.5
    done
    xdotool search --sync --name "^Dravik Demo$" windowactivate --sync >/dev/null 2>&1 || true
    sleep 3

    send() { printf "%s" "$1" >/dev/udp/127.0.0.1/$port; }
    logged() { printf "%46s!%8s%s" "" "" "$1"; }
    # Each phase: its title, then what Orca said during it.
    phase() {
        [ -z "${title:-}" ] || { echo "=== $title"; tail -n +"$from" "$work/orca.debug" | grep -o "SPEECH OUTPUT: .*" || true; } >>"$work/said"
        title=$1 from=$(($(wc -l <"$work/orca.debug") + 1))
    }
    : >"$work/said"
    phase "start-up"
    phase "a burst of five bulletins"
    for i in one two three four five; do send "/M80 bulletin $i /Q04 test"; done
    sleep 25
    phase "a flood: 40 bulletins at 20 a second"
    for i in $(seq 1 40); do send "/M80 flood $i /Q04 test"; sleep 0.05; done
    sleep 25
    phase "a burst of five log lines"
    for i in 1 2 3 4 5; do send "$(logged "log line $i")"; done
    sleep 15
    # The log sits in the lower right of the window; the menu of the log holds the announce choices.
    win=$(xdotool search --name "^Dravik Demo$" | head -n 1)
    phase "the context menu of the log opened by a right click"
    xdotool mousemove --window "$win" 600 420 click 3
    sleep 4
    phase "Down seven times in the menu, to Announce new bulletins"
    for _ in 1 2 3 4 5 6 7; do xdotool key Down; sleep 1.5; done
    sleep 2
    phase "Return: Announce new bulletins chosen (now off)"
    xdotool key Return
    sleep 4
    phase "the menu opened again, Up five times to the announce choices, Escape"
    xdotool mousemove --window "$win" 600 420 click 3
    sleep 3
    for _ in 1 2 3 4 5; do xdotool key Up; sleep 1.5; done
    xdotool key Escape
    sleep 4
    phase "end"
    cp "$work/said" "$ORCA_SPEECH_OUT"
    cp "$work/program.stderr" "$ORCA_SPEECH_OUT.stderr"
    cp "$work/orca.debug" "$ORCA_SPEECH_OUT.orca-debug"

'
