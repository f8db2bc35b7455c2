#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for SECONDS (default 30), as many at once as there are cores:
# fuzz.sh [SECONDS_PER_TARGET].
# Saved reproducers in fuzz/regressions/<target>/ run first as plain inputs. The committed corpus is
# only read: each run works on a scratch copy. Exits non-zero when any target crashes or breaks a property.
set -euo pipefail
cd "$(dirname "$0")/.."
# How many compiles and fuzz targets run at once: DRAVIK_JOBS, or one per core.
parallel=${DRAVIK_JOBS:-$(nproc)}

seconds=${1:-30}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: fuzz.sh [SECONDS_PER_TARGET]" >&2
    exit 2
fi

# target and its -max_len: datagrams reach 1024 bytes, so a little beyond; port texts are short; the
# log's inputs are runs of appends and edits; captured frames and their fragments fit in a few KiB.
targets=(
    "fuzz_replace_all 1100"
    "fuzz_rewrite_bulletin 1100"
    "fuzz_datagram_log 1100"
    "fuzz_port_integer 64"
    "fuzz_winsock_errors 8"
    "fuzz_log_lines 70000"
    "fuzz_feed_lines 1100"
    "fuzz_feed_reader 4000"
    "fuzz_line_search 4000"
    "fuzz_capture_packets 4000"
)

bash scripts/install-deps.sh
compiler=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$compiler" ]; then
    echo "fuzz: no clang++ found" >&2
    exit 1
fi
build=build-fuzz
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER="$compiler" >/dev/null
cmake --build "$build" -j "$parallel" >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
logs="$build/logs"
mkdir -p "$logs"

# The lines of a failed run that say what broke and on which input.
report() {
    grep -E 'PROPERTY VIOLATED|^input \(|^SUMMARY|^==[0-9]+==ERROR' "$2" | sed "s|^|$1: |" || true
}

# Runs one target: its saved reproducers first, then SECONDS of fuzzing. Writes the target's table row to
# $results/<target>.row and, when it fails, the lines that say why to $results/<target>.report.
fuzz_target() {
    local target=$1 max_len=$2
    local binary="$build/$target"
    local regressions="fuzz/regressions/$target"
    local log="$logs/$target.log"
    local row="$results/$target.row"

    local saved
    mapfile -t saved < <(find "$regressions" -type f ! -name '.*' 2>/dev/null | sort)
    if ((${#saved[@]} > 0)); then
        if ! "$binary" "${saved[@]}" >"$logs/$target.regressions.log" 2>&1; then
            echo "$target|${#saved[@]} saved|FAILED: a saved reproducer fails, see $logs/$target.regressions.log" >"$row"
            report "$target" "$logs/$target.regressions.log" >"$results/$target.report"
            return
        fi
    fi

    local corpus="$scratch/corpus/$target"
    local artifacts="$scratch/artifacts/$target/"
    mkdir -p "$corpus" "$artifacts"
    cp fuzz/corpus/"$target"/* "$corpus"/
    ((${#saved[@]} > 0)) && cp "${saved[@]}" "$corpus"/
    local options=(-max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048
        -use_value_profile=1 -print_final_stats=1 -artifact_prefix="$artifacts")
    [ -f "fuzz/dict/$target.dict" ] && options+=(-dict="fuzz/dict/$target.dict")

    local status=0
    "$binary" "${options[@]}" "$corpus" >"$log" 2>&1 || status=$?
    local executions
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    [ -n "$executions" ] || executions=$(grep -oE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#' || true)
    [ -n "$executions" ] || executions="?"

    if ((status == 0)); then
        echo "$target|$executions|ok" >"$row"
        return
    fi
    # Keep the reproducer where the next run replays it.
    mkdir -p "$regressions"
    local kept=() artifact
    for artifact in "$artifacts"*; do
        [ -f "$artifact" ] || continue
        cp "$artifact" "$regressions/"
        kept+=("$regressions/$(basename "$artifact")")
    done
    echo "$target|$executions|FAILED (exit $status): ${kept[*]:-no reproducer written}, log $log" >"$row"
    report "$target" "$log" >"$results/$target.report"
}

# One target per core at a time; each still fuzzes for its SECONDS on a core of its own.
results="$scratch/results"
mkdir -p "$results"
for entry in "${targets[@]}"; do
    while (($(jobs -rp | wc -l) >= parallel)); do
        wait -n || true
    done
    read -r target max_len <<<"$entry"
    fuzz_target "$target" "$max_len" &
done
wait

rows=()
failed=0
for entry in "${targets[@]}"; do
    read -r target _ <<<"$entry"
    if [ -f "$results/$target.report" ]; then
        failed=1
        cat "$results/$target.report"
    fi
    if [ -f "$results/$target.row" ]; then
        rows+=("$(cat "$results/$target.row")")
    else
        rows+=("$target|?|FAILED: the run ended without a result")
        failed=1
    fi
done

printf '\n%-24s %14s  %s\n' target executions result
for row in "${rows[@]}"; do
    IFS='|' read -r target executions result <<<"$row"
    printf '%-24s %14s  %s\n' "$target" "$executions" "$result"
done
exit "$failed"
