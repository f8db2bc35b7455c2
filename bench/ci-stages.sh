#!/usr/bin/env bash
# Wall time of each CI stage from clean build folders on a few pinned CPUs, as a fresh CI machine runs
# them: ci-stages.sh [CPU-LIST] [SOURCE-DIR] (default 2,3 and this checkout). The machine's load average
# is printed beside each figure: pinning keeps the stages to their CPUs, not other work off them.
set -euo pipefail
cpus=${1:-2,3}
source=${2:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$source"
rm -rf build build-asan build-tsan build-fuzz build-package
logs=$(mktemp -d)

rows=()
stage() {
    local name=$1
    shift
    local load_before start status=0
    load_before=$(cut -d' ' -f1 /proc/loadavg)
    start=$(date +%s)
    taskset -c "$cpus" "$@" >"$logs/$name.log" 2>&1 || status=$?
    rows+=("$name|$(($(date +%s) - start))|$load_before|$(cut -d' ' -f1 /proc/loadavg)|$status")
    if ((status != 0)); then
        tail -n 30 "$logs/$name.log" >&2
    fi
}

stage test.sh bash scripts/test.sh
stage fuzz.sh bash scripts/fuzz.sh 30
stage soak.sh bash scripts/soak.sh --short
stage package.sh bash scripts/package.sh

echo "source: $source, CPUs $cpus, logs in $logs"
printf '%-12s %8s  %-13s %s\n' stage seconds 'load (1 min)' exit
total=0
for row in "${rows[@]}"; do
    IFS='|' read -r name seconds before after status <<<"$row"
    printf '%-12s %8s  %5s -> %-5s %s\n' "$name" "$seconds" "$before" "$after" "$status"
    total=$((total + seconds))
done
printf '%-12s %8s\n' total "$total"
