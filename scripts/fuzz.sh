#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while (default 60 s):
#   scripts/fuzz.sh [seconds]
# New findings are written to build-fuzz/findings/; a crash stops the run with a non-zero status.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
# clang and libFuzzer's runtime are installed here, not by the test command, which never uses them.
scripts/setup.sh clang libclang-rt-14-dev
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVARNELO_FUZZ=ON -DVARNELO_BUILD_TESTS=OFF -DVARNELO_BUILD_BENCHMARKS=OFF \
    -DVARNELO_BUILD_TOOLS=OFF >/dev/null
cmake --build build-fuzz --parallel "$(nproc)"
mkdir -p build-fuzz/findings
for fuzzer in build-fuzz/fuzz/*_fuzzer; do
    name=$(basename "$fuzzer" _fuzzer)
    work=build-fuzz/corpus/$name
    mkdir -p "$work"
    echo "== fuzzing $name for ${seconds}s"
    unshare -n sh -c "ip link set lo up && '$fuzzer' -max_total_time=$seconds -max_len=4096 \
        -artifact_prefix=build-fuzz/findings/ '$work' fuzz/corpus/$name"
done
