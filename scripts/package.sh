#!/usr/bin/env bash
# Builds the Debian package: scripts/package.sh [build dir, default build]
# Configures the build tree if needed, builds what the package holds and runs CPack; the .deb is
# written to <build dir>/package/ and its path printed last.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=1
if [ ! -f "$dir/CPackConfig.cmake" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$dir" --target varnelo varnelo-device-emulator --parallel "$(nproc)"
rm -rf "$dir/package"
cpack --config "$dir/CPackConfig.cmake" -B "$dir/package" >/dev/null
ls "$dir"/package/varnelo_*.deb
