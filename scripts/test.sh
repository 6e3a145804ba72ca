#!/usr/bin/env bash
# Installs what is missing, builds the normal and the sanitizer trees, and runs every test in both.
# The tests run in a network namespace of their own with only loopback up, so nothing they do can
# leave the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The benchmarks are not tests: scripts/bench.sh builds and runs them in a Release tree of their
# own, so this tree leaves them out.
scripts/build.sh build -DVARNELO_BUILD_BENCHMARKS=OFF
scripts/build.sh build-asan -DVARNELO_SANITIZE=ON -DVARNELO_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug

# A test per core: several of the tests wait a few seconds of real time for a thread, a child
# program or an X server, and a machine busier than that makes them fail for nothing.
run_tests() {
    local dir=$1
    echo "== tests in $dir"
    unshare -n sh -c "ip link set lo up && ctest --test-dir '$dir' --output-on-failure --timeout 300 -j$(nproc)"
}

normal=0
run_tests build || normal=$?
asan=0
run_tests build-asan || asan=$?
if ((normal || asan)); then
    ((normal)) && echo "== tests failed in build" >&2
    ((asan)) && echo "== tests failed in build-asan" >&2
    exit 1
fi
