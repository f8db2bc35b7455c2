#!/usr/bin/env bash
# What recording costs the window: bench_window with recording on and then off, PAIRS times in one
# sequence (default 3), so the machine's other load falls on both sides alike; then one table of each
# side's median and of the ratio on/off taken pair by pair.
#   bench/record_cost.sh [PAIRS]
# Knobs: BENCH_WINDOW_RATES (default 40000,60000,80000), BENCH_WINDOW_SECONDS (10), BENCH_FLOOD (300000).
# Logs of each run go to build-bench/record-cost-logs/.
set -euo pipefail
cd "$(dirname "$0")/.."

pairs=${1:-3}
if ! [[ $pairs =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: bench/record_cost.sh [PAIRS]" >&2
    exit 2
fi
rates=${BENCH_WINDOW_RATES:-40000,60000,80000}
seconds=${BENCH_WINDOW_SECONDS:-10}
flood=${BENCH_FLOOD:-300000}

bash scripts/install-deps.sh
build="build-bench"
mkdir -p "$build"
# The same build and lock as bench/run.sh: two runs at once would spoil each other's figures.
exec 9>"$build/.bench.lock"
if ! flock -n 9; then
    echo "record_cost: another run is using $build; waiting for it" >&2
    flock 9
fi
source_state=${BENCH_SOURCE:-$(git rev-parse --short HEAD 2>/dev/null || echo "not a git checkout")}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target dravik-feed bench_window >/dev/null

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
ensure_display record_cost "$scratch" || exit 1
export DRAVIK_FEED="$PWD/$build/tools/sender/dravik-feed"

logs="$build/record-cost-logs"
rm -rf "$logs"
mkdir -p "$logs"
figures="$logs/figures.txt"
: >"$figures"
loads=()
for ((pair = 1; pair <= pairs; ++pair)); do
    load_before=$(cut -d' ' -f1 /proc/loadavg)
    for record in on off; do
        echo "pair $pair of $pairs, recording $record (load $(cut -d' ' -f1 /proc/loadavg))" >&2
        log="$logs/pair$pair-$record.log"
        if ! "$build/bench/bench_window" --rates "$rates" --seconds "$seconds" --idle 0 --flood "$flood" \
            --record "$record" >"$log" 2>&1; then
            echo "record_cost: bench_window failed, see $log" >&2
        fi
        sed -n 's/^FIGURE /'"$pair $record"' /p' "$log" >>"$figures"
    done
    loads+=("$load_before-$(cut -d' ' -f1 /proc/loadavg)")
done

rows=("Highest paced rate with no loss (/s)|window.zero_loss_rate|%.0f"
    "Unpaced flood, handled (/s)|window.flood.handled_per_s|%.0f")
IFS=',' read -r -a rate_list <<<"$rates"
for rate in "${rate_list[@]}"; do
    rows+=("@ $rate/s: datagrams lost|window.rate$rate.lost|%.0f"
        "@ $rate/s: CPU, every thread (% of a core)|window.rate$rate.cpu_percent|%.1f"
        "@ $rate/s: CPU a datagram handled (us)|window.rate$rate.cpu_us_per_datagram|%.2f"
        "@ $rate/s: CPU of the recorder's thread (% of a core)|window.rate$rate.recorder_cpu_percent|%.1f"
        "@ $rate/s: worst UI stall (ms)|window.rate$rate.stall_ms|%.1f"
        "@ $rate/s: recorded / handled|window.rate$rate.recorded_ratio|%.6f")
done

echo
echo "Machine: $(nproc) cores; load (1 min) before-after each pair: ${loads[*]}"
echo "Source: $source_state; $pairs pairs, recording on then off; median of the runs (lowest-highest)"
echo
printf '%s\n' "${rows[@]}" | awk -F'|' -v figures="$figures" '
    BEGIN {
        while ((getline line < figures) > 0) {
            split(line, f, " ")
            values[f[3], f[2]] = values[f[3], f[2]] " " f[4]
            byPair[f[3], f[2], f[1]] = f[4]
            pairsSeen[f[1]] = 1
        }
        printf "| %-54s | %-28s | %-28s | %-16s |\n", "Figure", "Recording on", "Recording off", "On / off, median"
        printf "|%s|%s|%s|%s|\n", "--------------------------------------------------------", "------------------------------",
            "------------------------------", "------------------"
    }
    function median(list, n,   i, j, t) {
        for (i = 1; i <= n; ++i)
            for (j = i + 1; j <= n; ++j)
                if (list[j] + 0 < list[i] + 0) { t = list[i]; list[i] = list[j]; list[j] = t }
        return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
    }
    function cell(key, side, format,   list, n, m) {
        n = split(substr(values[key, side], 2), list, " ")
        if (n == 0)
            return "n/a"
        m = median(list, n)
        return n > 1 ? sprintf(format " (" format "-" format ")", m, list[1], list[n]) : sprintf(format, m)
    }
    {
        label = $1; key = $2; format = $3
        n = 0
        for (p in pairsSeen)
            if (((key, "on", p) in byPair) && ((key, "off", p) in byPair) && byPair[key, "off", p] + 0 != 0)
                ratios[++n] = byPair[key, "on", p] / byPair[key, "off", p]
        ratio = n > 0 ? sprintf("%.2f", median(ratios, n)) : ""
        delete ratios
        printf "| %-54s | %-28s | %-28s | %-16s |\n", label, cell(key, "on", format), cell(key, "off", format), ratio
    }'
echo
echo "Logs: $logs/"
