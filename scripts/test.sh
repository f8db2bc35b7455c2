#!/usr/bin/env bash
# Installs what is missing, builds and runs every test without a display: once as built, once under
# AddressSanitizer and UndefinedBehaviorSanitizer; then the tests that work across threads (label
# "threads") under ThreadSanitizer. The desktop test starts a virtual display of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
# How many compiles and tests run at once: DRAVIK_JOBS, or one per core.
parallel=${DRAVIK_JOBS:-$(nproc)}
bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
# New build folders are Ninja's, as in build.sh.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}

# The plain build takes no precompiled headers: it shows that no file needs them, and it keeps the
# warnings that GCC 12 drops with them (cmake/BuildSpeed.cmake). The sanitizer builds take them, compile
# each library as a few files, and leave out the benchmarks, which they would not run. No build here is
# debugged: line tables are all their debug information.
bash scripts/build.sh build -DDRAVIK_PCH=OFF -DDRAVIK_LINE_TABLES=ON
ctest --test-dir build --output-on-failure -j "$parallel"

bash scripts/build.sh build-asan -DDRAVIK_SANITIZE=ON -DDRAVIK_UNITY=ON -DDRAVIK_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$parallel"

# Only the targets of the tests labelled "threads" (each test is named for its target): ThreadSanitizer
# needs a build of its own.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAVIK_TSAN=ON -DDRAVIK_UNITY=ON -DDRAVIK_BENCH=OFF \
    >/dev/null
mapfile -t tsan_targets < <(ctest --test-dir build-tsan -N -L threads | sed -n 's/^ *Test *#[0-9]*: //p')
cmake --build build-tsan -j "$parallel" --target "${tsan_targets[@]}"
# Each test's ThreadSanitizer options and preload are its own (tests/CMakeLists.txt).
ctest --test-dir build-tsan --output-on-failure -j "$parallel" -L threads
