#!/usr/bin/env bash
# Installs what is missing, builds the normal and the sanitizer trees, and runs every test in both.
# The tests run in a network namespace of their own with only loopback up, so nothing they do can
# leave the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
scripts/build.sh build-asan -DVARNELO_SANITIZE=ON -DVARNELO_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug

run_tests() {
    local dir=$1
    echo "== tests in $dir"
    unshare -n sh -c "ip link set lo up && ctest --test-dir '$dir' --output-on-failure --timeout 300 -j$(nproc)"
}
run_tests build
run_tests build-asan
