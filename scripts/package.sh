#!/usr/bin/env bash
# Builds a Release tree and makes the Debian package from it: package.sh [BUILD-DIR] (default build-package).
# Prints the package's path, its control data and its contents.
set -euo pipefail
cd "$(dirname "$0")/.."
# How many compiles run at once: DRAVIK_JOBS, or one per core.
parallel=${DRAVIK_JOBS:-$(nproc)}
dir=${1:-build-package}

bash scripts/install-deps.sh
desktop-file-validate packaging/dravik-demo.desktop
# --no-net: the check must not depend on reaching the addresses the metainfo names.
appstreamcli validate --no-net packaging/dravik-demo.metainfo.xml

# Only what the package holds is built; the install step must not pull in the tests and benchmarks. Each
# library compiles as a few files (cmake/BuildSpeed.cmake).
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DDRAVIK_UNITY=ON >/dev/null
cmake --build "$dir" --target dravik-demo dravik-feed dravik-recorder -j "$parallel"

rm -f "$dir"/dravik-demo_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
package=$(ls "$dir"/dravik-demo_*.deb)
echo "package: $package"
dpkg-deb --info "$package"
dpkg-deb --contents "$package"
