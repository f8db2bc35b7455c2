#!/usr/bin/env bash
# Configures and builds one build directory: build.sh DIR [extra cmake arguments].
set -euo pipefail
cd "$(dirname "$0")/.."
# How many compiles run at once: DRAVIK_JOBS, or one per core.
parallel=${DRAVIK_JOBS:-$(nproc)}
# A new build folder is Ninja's, which compiles the files of all targets at once; one that exists keeps
# the generator it was made with.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
dir=${1:?usage: build.sh DIR [cmake arguments]}
shift
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$dir" -j "$parallel"
