#!/usr/bin/env bash
# Builds a Release tree and runs every benchmark of the project, one after another, each in a
# network namespace of its own with only loopback up, so that nothing a benchmark opens can leave
# the machine. Prints each benchmark's figures and keeps the whole output in a log file.
#
#   scripts/bench.sh [build directory, default build-bench]
#
# A benchmark whose source is missing, or that does not build, is skipped with a message; the
# others still run. Exit status: 0 when every benchmark that ran exited with 0 (for those that
# check their goals: every goal met).
# On a fresh machine run scripts/setup.sh first.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2
dir=${1:-build-bench}
jobs=$(nproc)

# The order in which the figures are read: the frame, the history, the controller, the panels,
# the whole program.
ordered=(decode history controller_flood reading_area startup dashboard_flood)
# Arguments of benchmarks that take any (the defaults are the documented runs).
declare -A arguments=(
    [controller_flood]="1000 10"
    [startup]="60"
    [dashboard_flood]="60 2000 10"
)

names=("${ordered[@]}")
for source in benchmarks/*_bench.cpp; do
    name=$(basename "$source" _bench.cpp)
    [[ " ${ordered[*]} " == *" $name "* ]] || names+=("$name")
done

log_dir="$dir/bench-logs"
mkdir -p "$log_dir"
log="$log_dir/bench-$(date -u +%Y%m%dT%H%M%SZ).log"
exec > >(tee "$log") 2>&1

echo "== scripts/bench.sh, $(date -u '+%Y-%m-%d %H:%M:%S UTC')"
echo "commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown)$(git diff --quiet HEAD 2>/dev/null || echo ' (with uncommitted changes)')"
echo "machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo); load average $(cut -d' ' -f1-3 /proc/loadavg)"

echo "== configuring $dir (Release)"
if ! cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNELO_BUILD_TESTS=OFF \
    -DVARNELO_BUILD_BENCHMARKS=ON -DVARNELO_BUILD_TOOLS=ON >/dev/null; then
    echo "configuration failed; nothing was run"
    exit 2
fi

# The flood of the whole dashboard needs the device emulator.
echo "== building varnelo-device-emulator"
emulator_built=1
cmake --build "$dir" --target varnelo-device-emulator --parallel "$jobs" >/dev/null ||
    emulator_built=0

declare -A status
for name in "${names[@]}"; do
    if [[ ! -f "benchmarks/${name}_bench.cpp" ]]; then
        status[$name]="skipped: benchmarks/${name}_bench.cpp does not exist yet"
        continue
    fi
    echo "== building ${name}_bench"
    if ! cmake --build "$dir" --target "${name}_bench" --parallel "$jobs" >"$log_dir/build-$name.log" 2>&1; then
        tail -n 20 "$log_dir/build-$name.log"
        status[$name]="skipped: it does not build (see $log_dir/build-$name.log)"
    fi
done
if ((!emulator_built)) && [[ -z "${status[dashboard_flood]:-}" ]]; then
    status[dashboard_flood]="skipped: varnelo-device-emulator does not build"
fi

# Root can make a network namespace directly; anyone else makes it inside a user namespace.
isolate=(unshare -n)
((EUID == 0)) || isolate=(unshare -r -n)

failures=0
for name in "${names[@]}"; do
    if [[ -n "${status[$name]:-}" ]]; then
        echo
        echo "== ${name}_bench ${status[$name]}"
        continue
    fi
    program="$dir/benchmarks/${name}_bench"
    echo
    echo "== ${name}_bench ${arguments[$name]:-}   (load average $(cut -d' ' -f1-3 /proc/loadavg), $(date -u +%H:%M:%S) UTC)"
    start=$(date +%s)
    # Word splitting of the arguments is intended.
    # shellcheck disable=SC2086
    "${isolate[@]}" env QT_QPA_PLATFORM=offscreen sh -c 'ip link set lo up && exec "$@"' sh \
        "$program" ${arguments[$name]:-}
    code=$?
    if ((code == 0)); then
        status[$name]="ran in $(($(date +%s) - start)) s"
    else
        status[$name]="ran in $(($(date +%s) - start)) s, exit status $code (a goal missed or a failure)"
        failures=$((failures + 1))
    fi
done

echo
echo "== summary ($(date -u '+%H:%M:%S UTC'), load average $(cut -d' ' -f1-3 /proc/loadavg))"
for name in "${names[@]}"; do
    printf '  %-18s %s\n' "$name" "${status[$name]}"
done
echo "full output: $log"
((failures == 0))
