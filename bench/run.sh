#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them all REPEATS times (default 3), then prints one table of
# every figure: the median of the runs, their spread, the target and whether it is met.
#   bench/run.sh [REPEATS]
# Logs of each run go to build-bench/bench-logs/. Without a display the window runs on a virtual one (Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."

repeats=${1:-${BENCH_REPEATS:-3}}
if ! [[ $repeats =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: bench/run.sh [REPEATS]" >&2
    exit 2
fi
# Knobs for shorter trial runs; the defaults are the ones the table in bench/README.md was made with.
window_rates=${BENCH_WINDOW_RATES:-5000,10000,15000,20000,25000,30000,35000,40000,50000,60000}
window_seconds=${BENCH_WINDOW_SECONDS:-10}
plain_seconds=${BENCH_PLAIN_SECONDS:-10}
cpu_seconds=${BENCH_CPU_SECONDS:-10}
find_repeats=${BENCH_FIND_REPEATS:-21}
# The window again with this many watch entries (0: not at all), up to 20,000/s, to compare.
watch_entries=${BENCH_WATCH_ENTRIES:-50}
watch_rates=${BENCH_WATCH_RATES:-10000,15000,20000}
pcapng_gib=${BENCH_PCAPNG_GIB:-1}
# GiB of recordings exported, and replayed by the sender; the recordings are written once and reused.
export_gib=${BENCH_EXPORT_GIB:-1}
export_folder=${BENCH_EXPORT_FOLDER:-/tmp/dravik-export-bench}
# The window following a recording as it is written: by a recorder that writes every 5 ms, and by a
# writer that writes each datagram as it comes.
follow_rates=${BENCH_FOLLOW_RATES:-1000,20000}
follow_seconds=${BENCH_FOLLOW_SECONDS:-10}
# The sizes of the recordings a seek goes to the middle of, in MiB.
seek_mib=${BENCH_SEEK_MIB:-64,256,1024}

bash scripts/install-deps.sh
build="build-bench"
mkdir -p "$build"
# Two runs at once would share the build, the logs and the two cores, and spoil each other's figures.
exec 9>"$build/.bench.lock"
if ! flock -n 9; then
    echo "bench: another run is using $build; waiting for it" >&2
    flock 9
fi
# What is measured is the working tree as it is built now: name it, changes and all.
source_state=${BENCH_SOURCE:-$(git rev-parse --short HEAD 2>/dev/null || echo "not a git checkout")}
changed=$(git status --porcelain --untracked-files=no -- app feed logmodel widgets console recording platform tools CMakeLists.txt 2>/dev/null |
    awk '{ print $2 }' | paste -sd' ' - || true)
[ -n "$changed" ] && source_state="$source_state with uncommitted changes in: $changed"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target dravik-feed bench_receive_limit bench_window bench_log_append \
    bench_find bench_memory bench_cpu bench_pcapng bench_export bench_follow bench_seek bench_seek_window >/dev/null

scratch=$(mktemp -d)
# The window's recordings and settings stay in the scratch folder, not the home folder.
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
if [ -n "$XVFB_PID" ]; then
    export BENCH_XSERVER_PID=$XVFB_PID
fi
export DRAVIK_FEED="$PWD/$build/tools/sender/dravik-feed"

logs="$build/bench-logs"
rm -rf "$logs"
mkdir -p "$logs"
figures="$logs/figures.txt"
: >"$figures"
loads=()

# Runs one benchmark and keeps its figures under the run's number.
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

# A figure of one run, or nothing.
figure() {
    awk -v r="$1" -v k="$2" '$1 == r && $2 == k { print $3 }' "$figures"
}

for ((repeat = 1; repeat <= repeats; ++repeat)); do
    load_before=$(cut -d' ' -f1 /proc/loadavg)
    echo "run $repeat of $repeats (load $load_before)" >&2
    run "$repeat" bench_log_append
    run "$repeat" bench_find --repeats "$find_repeats"
    run "$repeat" bench_receive_limit --seconds "$plain_seconds"
    run "$repeat" bench_window --rates "$window_rates" --seconds "$window_seconds"
    if ((watch_entries > 0)); then
        run "$repeat" bench_window --rates "$watch_rates" --seconds "$window_seconds" --flood 0 --idle 0 \
            --watch "$watch_entries"
    fi
    run "$repeat" bench_memory
    run "$repeat" bench_cpu --seconds "$cpu_seconds"
    run "$repeat" bench_pcapng --gib "$pcapng_gib" --folder "$scratch/pcapng"
    run "$repeat" bench_export --gib "$export_gib" --folder "$export_folder"
    for flush in 5 0; do
        run "$repeat" bench_follow --rates "$follow_rates" --seconds "$follow_seconds" --flush "$flush"
    done
    run "$repeat" bench_seek --mib "$seek_mib" --folder "$scratch/seek"
    run "$repeat" bench_seek_window --mib "$seek_mib" --folder "$scratch/seek"
    loads+=("$load_before-$(cut -d' ' -f1 /proc/loadavg)")

    window=$(figure "$repeat" window.zero_loss_rate)
    plain=$(figure "$repeat" plain.zero_loss_rate)
    if [ -n "$window" ] && [ -n "$plain" ]; then
        awk -v r="$repeat" -v w="$window" -v p="$plain" 'BEGIN { if (p > 0) printf "%s ratio.window_vs_plain %.6g\n", r, w / p }' \
            >>"$figures"
    fi
done

# The rows of the table: label | figure | format | target (op and value, or "-").
rows=(
    "Plain loop: highest paced rate with no loss (/s)|plain.zero_loss_rate|%.0f|-"
    "Plain loop: sender could go no faster (1 = yes)|plain.sender_limited|%.0f|-"
    "Plain loop: unpaced flood, received (/s)|plain.flood_received_per_s|%.0f|-"
    "Plain loop: unpaced flood, sent (/s)|plain.flood_sent_per_s|%.0f|-"
    "Window: highest paced rate with no loss (/s)|window.zero_loss_rate|%.0f|-"
    "Window: no loss even at the top rate (1 = yes)|window.top_rate_clean|%.0f|-"
    "Window / plain loop, no-loss rates|ratio.window_vs_plain|%.2f|-"
    "Window: unpaced flood, handled (/s)|window.flood.handled_per_s|%.0f|-"
    "Window idle: worst UI stall (ms)|window.idle.stall_ms|%.1f|-"
    "Window idle: ticker steps/s|window.idle.ticker_steps_per_s|%.1f|-"
)
IFS=',' read -r -a rate_list <<<"$window_rates"
for rate in "${rate_list[@]}"; do
    key="window.rate$rate"
    rows+=(
        "Window @ $rate/s: sender reached (/s)|$key.achieved|%.0f|-"
        "Window @ $rate/s: datagrams lost|$key.lost|%.0f|-"
        "Window @ $rate/s: worst UI stall (ms)|$key.stall_ms|%.1f|-"
        "Window @ $rate/s: UI lateness p99 (ms)|$key.stall_p99_ms|%.1f|-"
        "Window @ $rate/s: ticker steps/s|$key.ticker_steps_per_s|%.1f|-"
        "Window @ $rate/s: log view repaints/s|$key.log_frames_per_s|%.1f|-"
        "Window @ $rate/s: CPU, every thread (% of a core)|$key.cpu_percent|%.1f|-"
        "Window @ $rate/s: CPU of the recorder's thread (%)|$key.recorder_cpu_percent|%.1f|-"
        "Window @ $rate/s: recorded / handled (1 = all)|$key.recorded_ratio|%.6f|-"
        "Window @ $rate/s: datagrams not kept in recording|$key.not_kept|%.0f|-"
    )
done
if ((watch_entries > 0)); then
    watch="window_watch$watch_entries"
    rows+=("Window + $watch_entries watch entries: highest paced rate with no loss (/s)|$watch.zero_loss_rate|%.0f|-")
    IFS=',' read -r -a rate_list <<<"$watch_rates"
    for rate in "${rate_list[@]}"; do
        rows+=(
            "Window + $watch_entries watch entries @ $rate/s: datagrams lost|$watch.rate$rate.lost|%.0f|-"
            "Window + $watch_entries watch entries @ $rate/s: worst UI stall (ms)|$watch.rate$rate.stall_ms|%.1f|-"
        )
    done
fi
rows+=(
    "LogLines::Append at 10 lines (ns)|log_append.lines.small_ns|%.0f|-"
    "LogLines::Append at 10,001 lines (ns)|log_append.lines.cap_ns|%.0f|-"
    "LogLines::Append cap / small|log_append.lines.ratio|%.2f|<= 1.5"
    "TrafficLogDocument::Append at 10 lines (ns)|log_append.view.small_ns|%.0f|-"
    "TrafficLogDocument::Append at 10,001 lines (ns)|log_append.view.cap_ns|%.0f|-"
    "TrafficLogDocument::Append cap / small|log_append.view.ratio|%.2f|<= 1.5"
    "Find, log at cap, many matches (ms)|find.log.many_ms|%.2f|-"
    "Find, log at cap, no match (ms)|find.log.none_ms|%.2f|-"
    "Find, history at cap, many matches (ms)|find.history.many_ms|%.2f|-"
    "Find, history at cap, no match (ms)|find.history.none_ms|%.2f|-"
    "Memory: idle window peak (KiB)|memory.idle_kib|%.0f|-"
    "Memory: log at cap + 10,000 bulletins, peak (KiB)|memory.full_kib|%.0f|-"
    "Memory: growth (KiB)|memory.growth_kib|%.0f|-"
    "Memory: that text as UTF-16 (KiB)|memory.text_kib|%.0f|-"
    "Memory: growth / text|memory.ratio|%.2f|<= 1.5"
    "Memory: log's growth / its text|memory.log_ratio|%.2f|-"
    "Memory: history's growth / its text|memory.history_ratio|%.2f|-"
    "CPU: idle, ticker moving (% of a core)|cpu.idle_percent|%.2f|< 1"
    "CPU: idle, ticker steps/s|cpu.idle_ticker_steps_per_s|%.1f|-"
    "CPU: idle, window minimised (% of a core)|cpu.minimised_percent|%.2f|-"
    "CPU: idle, window minimised, ticker steps/s|cpu.minimised_ticker_steps_per_s|%.1f|-"
    "CPU: 100 datagrams/s, log at cap (% of a core)|cpu.low_load_percent|%.2f|< 2.5"
    "CPU: 100 datagrams/s, datagrams lost|cpu.low_load_lost|%.0f|-"
    "CPU: 1,000 datagrams/s, log at cap (% of a core)|cpu.load_percent|%.2f|< 10"
    "CPU: 1,000 datagrams/s, datagrams lost|cpu.load_lost|%.0f|-"
    "pcapng writer, 600-byte datagrams (s/GiB)|pcapng.writer_s_per_gib|%.2f|-"
    "editcap copying that capture (s/GiB)|pcapng.editcap_s_per_gib|%.2f|-"
    "pcapng writer / editcap, wall time|pcapng.writer_vs_editcap|%.2f|-"
    "pcapng writer / editcap, CPU time|pcapng.writer_vs_editcap_cpu|%.2f|-"
    "pcapng writer: resident at a tenth (KiB)|pcapng.writer_tenth_rss_kib|%.0f|-"
    "pcapng writer: resident at the end (KiB)|pcapng.writer_end_rss_kib|%.0f|-"
    "Export as pcapng (s/GiB of recordings)|export.s_per_gib|%.2f|-"
    "Export: CPU (s/GiB of recordings)|export.cpu_s_per_gib|%.2f|-"
    "editcap copying the export (s/GiB of recordings)|export.editcap_s_per_gib|%.2f|-"
    "editcap: CPU (s/GiB of recordings)|export.editcap_cpu_s_per_gib|%.2f|-"
    "Export / editcap, wall time|export.vs_editcap|%.2f|-"
    "Export / editcap, CPU time|export.vs_editcap_cpu|%.2f|-"
    "Export: peak resident at a tenth (KiB)|export.tenth_rss_kib|%.0f|-"
    "Export: peak resident at the end (KiB)|export.end_rss_kib|%.0f|-"
    "editcap: peak resident (KiB)|export.editcap_rss_kib|%.0f|-"
    "Replay --pcap of the export (s/GiB of capture)|replay.pcap_s_per_gib|%.2f|-"
    "Replay --pcap: peak resident at a tenth (KiB)|replay.pcap_tenth_rss_kib|%.0f|-"
    "Replay --pcap: peak resident at the end (KiB)|replay.pcap_end_rss_kib|%.0f|-"
    "Replay --file of the recordings (s/GiB)|replay.file_s_per_gib|%.2f|-"
    "Replay --file: peak resident at a tenth (KiB)|replay.file_tenth_rss_kib|%.0f|-"
    "Replay --file: peak resident at the end (KiB)|replay.file_end_rss_kib|%.0f|-"
    "Replay --timed: gap error, median (ms)|replay.timed_gap_error_median_ms|%.3f|-"
    "Replay --timed: gap error, p99 (ms)|replay.timed_gap_error_p99_ms|%.3f|-"
    "Replay --timed: gap error, worst (ms)|replay.timed_gap_error_worst_ms|%.3f|-"
    "Replay --timed: gaps off by more than 1 ms|replay.timed_gaps_beyond_1ms|%.0f|-"
    "Replay --timed: worst drift from the start (ms)|replay.timed_drift_worst_ms|%.3f|-"
)
IFS=',' read -r -a rate_list <<<"$follow_rates"
for flush in 5 0; do
    if ((flush > 0)); then
        writer="recorder writing every $flush ms"
    else
        writer="each datagram written as it comes"
    fi
    for rate in "${rate_list[@]}"; do
        key="follow.flush$flush.rate$rate"
        rows+=(
            "Following @ $rate/s, $writer: lag, median (ms)|$key.lag_median_ms|%.2f|-"
            "Following @ $rate/s, $writer: lag, p99 (ms)|$key.lag_p99_ms|%.1f|-"
            "Following @ $rate/s, $writer: lag, worst (ms)|$key.lag_worst_ms|%.1f|< 100"
            "Following @ $rate/s, $writer: shown / written (1 = all)|$key.shown_ratio|%.6f|-"
        )
    done
done

IFS=',' read -r -a mib_list <<<"$seek_mib"
for mib in "${mib_list[@]}"; do
    key="seek.mib$mib"
    rows+=(
        "Seek to the middle of $mib MiB, first: to the datagram (ms)|$key.middle_ms|%.1f|-"
        "Seek to the middle of $mib MiB, first: read (MiB)|$key.middle_read_mib|%.1f|-"
        "Seek back to a quarter of $mib MiB, indexed (ms)|$key.quarter_ms|%.2f|-"
        "Seek back to a quarter of $mib MiB, indexed: read (MiB)|$key.quarter_read_mib|%.1f|-"
        "Window: seek to the middle of $mib MiB, first: to the bulletin shown (ms)|seek_window.mib$mib.middle_ms|%.1f|-"
        "Window: seek back to a quarter of $mib MiB: to the bulletin shown (ms)|seek_window.mib$mib.quarter_ms|%.2f|-"
    )
done
for gib in 1 4 16 64; do
    key="seek.index.gib$gib"
    rows+=(
        "Seek index over $gib GiB: entries|$key.entries|%.0f|<= 4096"
        "Seek index over $gib GiB: memory (KiB)|$key.kib|%.0f|-"
        "Seek index over $gib GiB: spacing (MiB)|$key.spacing_mib|%.0f|-"
    )
done

cores=$(nproc)
model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo
echo "Machine: $cores cores, ${model:-unknown CPU}; load (1 min) before-after each run: ${loads[*]}"
echo "Source: $source_state"
echo "Display: $DISPLAY$([ -n "$XVFB_PID" ] && echo " (Xvfb)"); $repeats runs; median, then lowest-highest of the runs"
echo
printf '%s\n' "${rows[@]}" | awk -F'|' -v figures="$figures" -v runs="$repeats" '
    BEGIN {
        while ((getline line < figures) > 0) {
            split(line, f, " ")
            values[f[2]] = values[f[2]] " " f[3]
        }
        printf "| %-50s | %10s | %-21s | %-7s | %-9s |\n", "Figure", "Median", "Spread", "Target", "Result"
        printf "|%s|%s|%s|%s|%s|\n", "----------------------------------------------------",
            "------------", "-----------------------", "---------", "-----------"
    }
    function meets(v, op, limit) {
        return (op == "<=" && v <= limit) || (op == "<" && v < limit) || (op == ">=" && v >= limit) ||
               (op == ">" && v > limit)
    }
    {
        label = $1; key = $2; format = $3; target = $4
        n = split(substr(values[key], 2), list, " ")
        if (n == 0) {
            printf "| %-50s | %10s | %-21s | %-7s | %-9s |\n", label, "n/a", "", target == "-" ? "" : target, ""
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
        printf "| %-50s | %10s | %-21s | %-7s | %-9s |\n", label, sprintf(format, median), spread,
            target == "-" ? "" : target, result
    }'
echo
echo "Result: the median against the target, and in how many runs the target was met. Logs: $logs/"
