#!/usr/bin/env bash
# Installs the build into a folder of its own and has systemd-analyze verify the recorder's user units as
# installed there: the plain pair and an instance of the pair for another port. Any word from the
# verifier (an unknown key, a program that is not there) fails.
#   recorder_units.sh BUILD_DIR SYSTEMD_ANALYZE
set -euo pipefail
build=$1
analyze=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
units="$scratch/prefix/lib/systemd/user"
for unit in dravik-recorder.socket dravik-recorder.service dravik-recorder@.socket dravik-recorder@.service; do
    [ -f "$units/$unit" ] || { echo "recorder_units: $unit was not installed" >&2; exit 1; }
done
grep -qx "ExecStart=$scratch/prefix/bin/dravik-recorder" "$units/dravik-recorder.service"
grep -qx "ExecStart=$scratch/prefix/bin/dravik-recorder" "$units/dravik-recorder@.service"
# The user manager the verifier stands up wants a runtime folder; none is needed beyond that.
mkdir -m 700 "$scratch/runtime"
cd "$units"
for pair in "dravik-recorder.socket dravik-recorder.service" \
    "dravik-recorder@6000.socket dravik-recorder@6000.service"; do
    # shellcheck disable=SC2086
    said=$(XDG_RUNTIME_DIR="$scratch/runtime" "$analyze" verify --user $(printf './%s ' $pair) 2>&1) || {
        echo "recorder_units: systemd-analyze verify failed for $pair: $said" >&2
        exit 1
    }
    if [ -n "$said" ]; then
        echo "recorder_units: systemd-analyze verify said of $pair: $said" >&2
        exit 1
    fi
done
echo "recorder_units: the units verify"
