#!/usr/bin/env bash
# The recorder without a window against the plain receive loop, in one run: bench_receive_limit's sweep
# and then bench_recorder's on a socket with the same 4 MiB queue asked, both sent by the benchmarks' own
# bench_batch_sender (sendmmsg in batches, on threads: dravik-feed gives out first), RUNS times in turn
# (default 3), so the machine's other load falls on both alike; the recorder's CPU time per datagram beside the
# window's own when it listens (bench_window, recording as it does by default), at the same rates; and
# what the recorder's short flush period costs the recording's thread (bench_record, 200 ms against
# 20 ms). One table of medians, the lowest and highest run.
#   bench/recorder.sh [RUNS]
# Knobs: BENCH_SECONDS (10), BENCH_CPU_RATES (1000,20000), BENCH_SWEEP_RATES (20000 ... 1200000),
# BENCH_STEP_LIMIT (1000000 datagrams at most a step of the sweeps, so a step's recordings stay within the
# recorder's 1 GiB cap and a fast step lasts a second or two).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-3}
if ! [[ $runs =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: bench/recorder.sh [RUNS]" >&2
    exit 2
fi
seconds=${BENCH_SECONDS:-10}
cpu_rates=${BENCH_CPU_RATES:-1000,20000}
sweep_rates=${BENCH_SWEEP_RATES:-20000,50000,100000,150000,200000,250000,300000,350000,400000,450000,500000,600000,700000,800000,900000,1000000,1200000}
step_limit=${BENCH_STEP_LIMIT:-1000000}

bash scripts/install-deps.sh
build="build-bench"
mkdir -p "$build"
# The same build and lock as bench/run.sh: two runs at once would spoil each other's figures.
exec 9>"$build/.bench.lock"
if ! flock -n 9; then
    echo "recorder.sh: another run is using $build; waiting for it" >&2
    flock 9
fi
source_state=${BENCH_SOURCE:-$(git rev-parse --short HEAD 2>/dev/null || echo "not a git checkout")}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target dravik-feed dravik-recorder bench_receive_limit bench_recorder \
    bench_batch_sender bench_window bench_record >/dev/null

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
ensure_display recorder.sh "$scratch" || exit 1
export DRAVIK_FEED="$PWD/$build/tools/sender/dravik-feed"
batch_sender="$PWD/$build/bench/bench_batch_sender"

logs="$build/recorder-logs"
rm -rf "$logs"
mkdir -p "$logs"
figures="$logs/figures.txt"
: >"$figures"
loads=()
for ((run = 1; run <= runs; ++run)); do
    load_before=$(cut -d' ' -f1 /proc/loadavg)
    for bench in receive_limit recorder window record200 record20; do
        echo "run $run of $runs: $bench (load $(cut -d' ' -f1 /proc/loadavg))" >&2
        log="$logs/run$run-$bench.log"
        case $bench in
        receive_limit) command=("$build/bench/bench_receive_limit" --seconds "$seconds" --flood 0 \
            --rates "$sweep_rates" --step-limit "$step_limit" --feed "$batch_sender") ;;
        recorder) command=("$build/bench/bench_recorder" --seconds "$seconds" --cpu-rates "$cpu_rates" \
            --rates "$sweep_rates" --step-limit "$step_limit" --sweep-feed "$batch_sender") ;;
        window) command=("$build/bench/bench_window" --rates "$cpu_rates" --seconds "$seconds" --idle 0 --flood 0) ;;
        record200) command=("$build/bench/bench_record" --rate 20000 --seconds "$seconds" --flood 0 --flush-ms 200) ;;
        record20) command=("$build/bench/bench_record" --rate 20000 --seconds "$seconds" --flood 0 --flush-ms 20) ;;
        esac
        if ! "${command[@]}" >"$log" 2>&1; then
            echo "recorder.sh: $bench failed, see $log" >&2
        fi
        # The two bench_record runs print the same keys: each keeps its flush period in its name.
        sed -n 's/^FIGURE record\./FIGURE '"$bench"'./; s/^FIGURE /'"$run"' /p' "$log" >>"$figures"
    done
    loads+=("$load_before-$(cut -d' ' -f1 /proc/loadavg)")
done

rows=("Plain loop: highest paced rate with no loss (/s)|plain.zero_loss_rate|%.0f|"
    "Plain loop: sender could go no faster (1 = yes)|plain.sender_limited|%.0f|"
    "Recorder: highest paced rate, every datagram on disk (/s)|recorder.zero_loss_rate|%.0f|"
    "Recorder: sender could go no faster (1 = yes)|recorder.sender_limited|%.0f|"
    "Recorder / plain loop|ratio:recorder.zero_loss_rate:plain.zero_loss_rate|%.2f|>= 0.8")
IFS=',' read -r -a rate_list <<<"$cpu_rates"
for rate in "${rate_list[@]}"; do
    rows+=("Recorder @ $rate/s: CPU a datagram, every thread (us)|recorder.rate$rate.cpu_us_per_datagram|%.2f|"
        "Recorder @ $rate/s: of it the reading thread (us)|recorder.rate$rate.reader_us_per_datagram|%.2f|"
        "Recorder @ $rate/s: of it the writing thread (us)|recorder.rate$rate.writer_us_per_datagram|%.2f|"
        "Recorder @ $rate/s: CPU (% of a core)|recorder.rate$rate.cpu_percent|%.1f|"
        "Window listening @ $rate/s: CPU a datagram (us)|window.rate$rate.cpu_us_per_datagram|%.2f|"
        "Window listening @ $rate/s: CPU (% of a core)|window.rate$rate.cpu_percent|%.1f|"
        "Window / recorder @ $rate/s, CPU a datagram|ratio:window.rate$rate.cpu_us_per_datagram:recorder.rate$rate.cpu_us_per_datagram|%.1f|")
done
rows+=("Recording's thread @ 20000/s, flush 200 ms (% of a core)|record200.paced.writer_percent|%.2f|"
    "Recording's thread @ 20000/s, flush 20 ms (% of a core)|record20.paced.writer_percent|%.2f|")

echo
echo "Machine: $(nproc) cores; load (1 min) before-after each run: ${loads[*]}"
echo "Source: $source_state; $runs runs; median of the runs (lowest-highest)"
echo
printf '%s\n' "${rows[@]}" | awk -F'|' -v figures="$figures" '
    BEGIN {
        while ((getline line < figures) > 0) {
            split(line, f, " ")
            byRun[f[2], f[1]] = f[3]
            runsSeen[f[1]] = 1
        }
        printf "| %-58s | %-30s | %-8s | %-8s |\n", "Figure", "Median (lowest-highest)", "Target", "Result"
        printf "|%s|%s|%s|%s|\n", "------------------------------------------------------------",
            "--------------------------------", "----------", "----------"
    }
    function median(list, n,   i, j, t) {
        for (i = 1; i <= n; ++i)
            for (j = i + 1; j <= n; ++j)
                if (list[j] + 0 < list[i] + 0) { t = list[i]; list[i] = list[j]; list[j] = t }
        return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
    }
    {
        label = $1; key = $2; format = $3; target = $4
        n = 0
        for (r in runsSeen) {
            if (key ~ /^ratio:/) {
                split(key, k, ":")
                if (((k[2], r) in byRun) && ((k[3], r) in byRun) && byRun[k[3], r] + 0 != 0)
                    values[++n] = byRun[k[2], r] / byRun[k[3], r]
            } else if ((key, r) in byRun) {
                values[++n] = byRun[key, r]
            }
        }
        if (n == 0) {
            cell = "n/a"
        } else {
            m = median(values, n)
            cell = n > 1 ? sprintf(format " (" format "-" format ")", m, values[1], values[n]) : sprintf(format, m)
        }
        result = ""
        if (target != "" && n > 0) {
            split(target, t, " ")
            met = 0
            for (i = 1; i <= n; ++i)
                met += values[i] + 0 >= t[2] + 0
            result = (m + 0 >= t[2] + 0 ? "pass" : "FAIL") " " met "/" n
        }
        printf "| %-58s | %-30s | %-8s | %-8s |\n", label, cell, target, result
        delete values
    }'
echo
echo "Logs: $logs/"
