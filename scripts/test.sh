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

# Most of the normal tree's long tests wait (for a broker, a child program, a keep-alive) far more
# than they compute, so CTest runs twice as many of them as there are cores. Each test picks its
# own free ports, data folders and X display, so they do not meet. Under the sanitizer the same
# tests compute several times as much, and a core each keeps their waits as short as they are
# meant to be.
run_tests() {
    local dir=$1 jobs=$2
    echo "== tests in $dir"
    unshare -n sh -c "ip link set lo up && ctest --test-dir '$dir' --output-on-failure --timeout 300 -j$jobs"
}

# The normal tree's tests run while the sanitizer tree builds: they leave the cores idle most of
# the time, and the build, at a lower priority, takes what they leave. Their output is kept
# apart and printed whole once both are done.
normal_log=$(mktemp)
trap 'rm -f "$normal_log"' EXIT
run_tests build $(($(nproc) * 2)) >"$normal_log" 2>&1 &
normal_tests=$!
asan_build=0
nice -n 10 scripts/build.sh build-asan -DVARNELO_SANITIZE=ON -DVARNELO_BUILD_BENCHMARKS=OFF \
    -DCMAKE_BUILD_TYPE=Debug || asan_build=$?
normal=0
wait "$normal_tests" || normal=$?
cat "$normal_log"
if ((asan_build)); then
    echo "== the sanitizer tree did not build" >&2
    exit "$asan_build"
fi

asan=0
run_tests build-asan "$(nproc)" || asan=$?
if ((normal || asan)); then
    ((normal)) && echo "== tests failed in build" >&2
    ((asan)) && echo "== tests failed in build-asan" >&2
    exit 1
fi
