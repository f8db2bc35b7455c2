#!/usr/bin/env bash
# Installs what is missing, builds and runs every test without a display: once as built, once under
# AddressSanitizer and UndefinedBehaviorSanitizer; then the tests that work across threads (label
# "threads") under ThreadSanitizer. The desktop test starts a virtual display of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen

bash scripts/build.sh build
ctest --test-dir build --output-on-failure -j "$(nproc)"

bash scripts/build.sh build-asan -DDRAVIK_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$(nproc)"

# Only the targets of the tests labelled "threads" (each test is named for its target): ThreadSanitizer
# needs a build of its own.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAVIK_TSAN=ON >/dev/null
mapfile -t tsan_targets < <(ctest --test-dir build-tsan -N -L threads | sed -n 's/^ *Test *#[0-9]*: //p')
cmake --build build-tsan -j "$(nproc)" --target "${tsan_targets[@]}"
# Each test's ThreadSanitizer options and preload are its own (tests/CMakeLists.txt).
ctest --test-dir build-tsan --output-on-failure -j "$(nproc)" -L threads
