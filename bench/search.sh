#!/usr/bin/env bash
# The search of the recordings: builds the search benchmarks in Release, runs them REPEATS times
# (default 3) over 1 GiB of recordings and prints one table: the median of the runs, their spread,
# the target and whether it is met.
#   bench/search.sh [REPEATS]
# The recordings are written once into $BENCH_SEARCH_FOLDER (default /tmp/dravik-search-bench) and
# reused. Logs of each run go to build-bench/search-logs/.
set -euo pipefail
cd "$(dirname "$0")/.."

repeats=${1:-${BENCH_REPEATS:-3}}
if ! [[ $repeats =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: bench/search.sh [REPEATS]" >&2
    exit 2
fi
folder=${BENCH_SEARCH_FOLDER:-/tmp/dravik-search-bench}

bash scripts/install-deps.sh
build="build-bench"
mkdir -p "$build"
exec 9>"$build/.bench.lock"
if ! flock -n 9; then
    echo "bench: another run is using $build; waiting for it" >&2
    flock 9
fi
source_state=${BENCH_SOURCE:-$(git rev-parse --short HEAD 2>/dev/null || echo "not a git checkout")}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target dravik-feed bench_search bench_search_window >/dev/null

scratch=$(mktemp -d)
export XDG_STATE_HOME="$scratch/state" XDG_CONFIG_HOME="$scratch/config"
cleanup() {
    if [ -n "${XVFB_PID:-}" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
# shellcheck source=scripts/xvfb.sh
source scripts/xvfb.sh
ensure_display bench "$scratch" || exit 1
export DRAVIK_FEED="$PWD/$build/tools/sender/dravik-feed"

logs="$build/search-logs"
rm -rf "$logs"
mkdir -p "$logs"
figures="$logs/figures.txt"
: >"$figures"
loads=()

run() {
    local repeat=$1 name=$2
    shift 2
    local log="$logs/run$repeat-$name.log"
    echo "  $name" >&2
    if ! "$build/bench/$name" "$@" >"$log" 2>&1; then
        echo "bench: $name failed in run $repeat, see $log" >&2
    fi
    sed -n 's/^FIGURE /'"$repeat"' /p' "$log" >>"$figures"
}

for ((repeat = 1; repeat <= repeats; ++repeat)); do
    load_before=$(cut -d' ' -f1 /proc/loadavg)
    echo "run $repeat of $repeats (load $load_before)" >&2
    run "$repeat" bench_search --folder "$folder" --repeats 5
    run "$repeat" bench_search_window --folder "$folder"
    loads+=("$load_before-$(cut -d' ' -f1 /proc/loadavg)")
done

rows=(
    "grep -c -F -i, rare word, 1 GiB (ms)|search.grep_ms|%.0f|-"
    "Search, rare word, raw datagrams (ms)|search.rare.raw_ms|%.0f|-"
    "  / grep|search.rare.raw_vs_grep|%.2f|<= 1"
    "Search, rare word, log entries (ms)|search.rare.log_ms|%.0f|-"
    "  / grep|search.rare.log_vs_grep|%.2f|<= 1"
    "Search, rare word, bulletins (ms)|search.rare.bulletin_ms|%.0f|-"
    "  / grep|search.rare.bulletin_vs_grep|%.2f|<= 1"
    "Search, rare word, log + bulletins (ms)|search.rare.default_ms|%.0f|-"
    "  / grep|search.rare.default_vs_grep|%.2f|<= 1"
    "Search, rare word, all three kinds (ms)|search.rare.all_ms|%.0f|-"
    "  / grep|search.rare.all_vs_grep|%.2f|<= 1"
    "First match of a common word (ms)|search.first_match_ms|%.1f|< 100"
    "Window: first row of a common word (ms)|search_window.first_row_ms|%.1f|< 100"
    "Window: rare word, all kinds (ms)|search_window.rare_ms|%.0f|-"
    "Window: worst stall, feed alone (ms)|search_window.feed_only_stall_ms|%.1f|-"
    "Window: lateness p99, feed alone (ms)|search_window.feed_only_stall_p99_ms|%.1f|-"
    "Window: worst stall while searching (ms)|search_window.stall_ms|%.1f|< 50"
    "Window: lateness p99 while searching (ms)|search_window.stall_p99_ms|%.1f|-"
    "Window: datagrams lost|search_window.lost|%.0f|-"
)

cores=$(nproc)
model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo
echo "Machine: $cores cores, ${model:-unknown CPU}; load (1 min) before-after each run: ${loads[*]}"
echo "Source: $source_state; recordings: $folder ($(du -sh "$folder" | cut -f1))"
echo "Display: $DISPLAY$([ -n "$XVFB_PID" ] && echo " (Xvfb)"); $repeats runs; median, then lowest-highest of the runs"
echo
printf '%s\n' "${rows[@]}" | awk -F'|' -v figures="$figures" '
    BEGIN {
        while ((getline line < figures) > 0) {
            split(line, f, " ")
            values[f[2]] = values[f[2]] " " f[3]
        }
        printf "| %-42s | %8s | %-15s | %-6s | %-8s |\n", "Figure", "Median", "Spread", "Target", "Result"
        printf "|%s|%s|%s|%s|%s|\n", "--------------------------------------------", "----------",
            "-----------------", "--------", "----------"
    }
    function meets(v, op, limit) {
        return (op == "<=" && v <= limit) || (op == "<" && v < limit)
    }
    {
        label = $1; key = $2; format = $3; target = $4
        n = split(substr(values[key], 2), list, " ")
        if (n == 0) {
            printf "| %-42s | %8s | %-15s | %-6s | %-8s |\n", label, "n/a", "", target == "-" ? "" : target, ""
            next
        }
        for (i = 1; i <= n; ++i)
            for (j = i + 1; j <= n; ++j)
                if (list[j] + 0 < list[i] + 0) { t = list[i]; list[i] = list[j]; list[j] = t }
        median = n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
        spread = n > 1 ? sprintf(format "-" format, list[1], list[n]) : ""
        result = ""
        if (target != "-") {
            split(target, t2, " ")
            met = 0
            for (i = 1; i <= n; ++i)
                met += meets(list[i] + 0, t2[1], t2[2] + 0)
            result = sprintf("%s %d/%d", meets(median, t2[1], t2[2] + 0) ? "pass" : "FAIL", met, n)
        }
        printf "| %-42s | %8s | %-15s | %-6s | %-8s |\n", label, sprintf(format, median), spread,
            target == "-" ? "" : target, result
    }'
echo
echo "Result: the median against the target, and in how many runs the target was met. Logs: $logs/"
