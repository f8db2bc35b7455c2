#!/usr/bin/env bash
# Soaks the window in a hostile feed and prints the report.
#   scripts/soak.sh           Release build, 1,000,000 random datagrams
#   scripts/soak.sh --short   the sanitizer build, 20,000 random datagrams: a CI-sized run under
#                             AddressSanitizer and UndefinedBehaviorSanitizer
# SOAK_SEED, SOAK_COUNT and SOAK_RATE (datagrams per second, 0 = as fast as the sender goes) change the
# feed. Afterwards the real program takes a flood and is closed as a desktop closes it. Without a display
# both run on a virtual one (Xvfb). Exits non-zero when any check fails.
set -euo pipefail
cd "$(dirname "$0")/.."
# How many compiles run at once: DRAVIK_JOBS, or one per core.
parallel=${DRAVIK_JOBS:-$(nproc)}

short=0
case "${1:-}" in
--short) short=1 ;;
"") ;;
*)
    echo "usage: scripts/soak.sh [--short]" >&2
    exit 2
    ;;
esac

# Brings xdotool too, which the real program's part needs to type into the window and find it.
bash scripts/install-deps.sh

scratch=$(mktemp -d)
# The window's recordings and settings stay in the scratch folder, not the home folder.
export XDG_STATE_HOME="$scratch/state" XDG_CONFIG_HOME="$scratch/config"
demo_pid=""
flood_pid=""
# shellcheck disable=SC2317 # called by the trap
cleanup() {
    for pid in "$flood_pid" "$demo_pid" "${XVFB_PID:-}"; do
        if [ -n "$pid" ]; then
            kill "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$scratch"
}
trap cleanup EXIT

# The build's output is shown only when it fails.
build_quietly() {
    if ! "$@" >"$scratch/build.log" 2>&1; then
        tail -n 50 "$scratch/build.log" >&2
        echo "soak: the build failed" >&2
        exit 1
    fi
}

seed=${SOAK_SEED:-1}
targets=(soak_window soak_wm_close dravik-demo dravik-feed)
if ((short)); then
    build="build-asan"
    build_quietly bash scripts/build.sh "$build" -DDRAVIK_SANITIZE=ON
    count=${SOAK_COUNT:-20000}
    rate=${SOAK_RATE:-1000}
    # The sanitizers make every step several times slower and hold freed memory back for a while; the
    # limits grow with them, and the memory figure says little.
    limits=(--max-stall-ms 3000 --max-answer-ms 3000 --memory-slack-mib 512 --memory-per-text-byte 12)
    # Not strict_string_checks, unlike the tests: on a real display the keyboard library hands strndup
    # strings that are not NUL-terminated, within their bound, which strict checks take for overflows. The
    # leaks found outside the program are suppressed as in the desktop tests (tests/CMakeLists.txt): each
    # allocation's stack unwound without frame pointers, and the libraries loaded at run time kept until the
    # leak check. Twelve frames of each stack hold every suppressed frame and keep the unwinding from
    # slowing the window under the flood.
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0:malloc_context_size=12
    export LSAN_OPTIONS="suppressions=$PWD/tests/soak/lsan-desktop.supp:print_suppressions=0"
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    run=("$build/tests/support/keepmodules/keep-modules-loaded")
else
    build="build-soak"
    export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
    build_quietly cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
    build_quietly cmake --build "$build" -j "$parallel" --target "${targets[@]}"
    count=${SOAK_COUNT:-1000000}
    rate=${SOAK_RATE:-2000}
    limits=()
    run=()
fi
feed="$PWD/$build/tools/sender/dravik-feed"

# shellcheck source=scripts/xvfb.sh
source scripts/xvfb.sh
ensure_display soak "$scratch" || exit 1

echo "soak: $count random datagrams, seed $seed, rate $rate/s ($([ "$rate" = 0 ] && echo "as fast as the sender goes" || echo paced)), build $build, display $DISPLAY"
status=0
DRAVIK_FEED="$feed" "${run[@]}" "$build/tests/soak/soak_window" --seed "$seed" --count "$count" --rate "$rate" "${limits[@]}" ||
    status=1

# ---- The real program: a flood, then a close through its window ----

failed=0
check() { # check PASS|FAIL text
    echo "soak: $1 real program: $2"
    [ "$1" = PASS ] || failed=1
}

# A UDP port nothing is bound to, as /proc/net/udp lists them.
free_port() {
    local port
    while :; do
        port=$((20000 + RANDOM % 40000))
        bound "$port" || break
    done
    echo "$port"
}
bound() {
    local hex
    hex=$(printf '%04X' "$1")
    awk -v port=":$hex" 'NR > 1 && substr($2, length($2) - 4) == port { found = 1 } END { exit !found }' /proc/net/udp
}
drops() {
    local hex
    hex=$(printf '%04X' "$1")
    awk -v port=":$hex" 'NR > 1 && substr($2, length($2) - 4) == port { print $NF }' /proc/net/udp
}

echo
echo "soak: the real program, $build/app/dravik-demo, under a flood"
port=$(free_port)
"${run[@]}" "$build/app/dravik-demo" >"$scratch/demo.log" 2>&1 &
demo_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$demo_pid" --name '^Dravik Demo$' 2>/dev/null | head -n 1 || true)
if [ -z "$window" ]; then
    check FAIL "its window did not show within 30 s"
else
    # The focus starts on Start Listen; Stop Listen is disabled, so Tab reaches the port box.
    xdotool windowfocus --sync "$window"
    sleep 0.5
    xdotool key Tab ctrl+a
    xdotool type "$port"
    xdotool key shift+Tab space
    for _ in $(seq 100); do
        bound "$port" && break
        sleep 0.1
    done
    if ! bound "$port"; then
        check FAIL "Start did not listen on port $port"
    else
        check PASS "listens on port $port"
        "$feed" --random --seed "$((seed + 2))" --loop --rate 0 --port "$port" 2>"$scratch/flood.log" &
        flood_pid=$!
        sleep 5
        rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$demo_pid/status" 2>/dev/null || echo 0)
        if kill -0 "$demo_pid" 2>/dev/null; then
            check PASS "alive after 5 s of flood ($((rss / 1024)) MiB resident, $(drops "$port") dropped so far)"
        else
            check FAIL "died under the flood"
        fi

        refused=$(drops "$port")
        "$build/tests/soak/soak_wm_close" "$window" || check FAIL "the close message could not be sent"
        for _ in $(seq 300); do
            kill -0 "$demo_pid" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$demo_pid" 2>/dev/null; then
            check FAIL "still running 30 s after its window was asked to close"
        else
            still_pouring=$(kill -0 "$flood_pid" 2>/dev/null && echo yes || echo no)
            code=0
            wait "$demo_pid" || code=$?
            demo_pid=""
            if [ "$code" = 0 ]; then
                check PASS "a close through the window ends it with code 0 (flood still pouring: $still_pouring)"
            else
                check FAIL "a close through the window ended it with code $code"
            fi
            if bound "$port"; then
                check FAIL "port $port is still bound after the exit"
            else
                check PASS "port $port is free again"
            fi
        fi
        kill "$flood_pid" 2>/dev/null || true
        wait "$flood_pid" 2>/dev/null || true
        flood_pid=""
        echo "soak: flood: $(tail -n 1 "$scratch/flood.log"); refused by the program's full queue until the close: $refused"
    fi
fi
if [ -n "$demo_pid" ]; then
    kill "$demo_pid" 2>/dev/null || true
    wait "$demo_pid" 2>/dev/null || true
    demo_pid=""
fi
if grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$scratch/demo.log"; then
    check FAIL "the sanitizers reported:"
    cat "$scratch/demo.log"
fi
((failed)) && status=1

echo
if ((status)); then
    echo "soak: FAILED"
else
    echo "soak: passed"
fi
exit "$status"
