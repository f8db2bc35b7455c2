#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run: no desktop display found; starting on a virtual one (xvfb-run)" >&2
    exec xvfb-run -a ./build/app/dravik-demo
fi
exec ./build/app/dravik-demo
