#!/usr/bin/env bash
# The station's whole-program figures: BEDS made-up beds (tools/ward-load) publishing for
# WARMUP + SECONDS into one Mosquitto with the shipped configuration, and one station (the
# station's run of benchmarks/ward_bench, offscreen, every tile on screen) reading them.
# Everything runs on loopback in a network namespace of its own, each bed and the station with a
# certificate of its own (scripts/ward-certs.sh). Each bed turns on average every TURN_EVERY
# seconds (default 900: the shortest interval a care plan may set, every bed on it).
#
#   scripts/ward-station-load.sh [BEDS, default 200] [SECONDS, default 600] [WARMUP, default 60]
#
# Prints the station's figures (CPU per bed update, event loop lateness, publish-to-repaint delay,
# memory), the broker's and the load's CPU, the machine's load before and after, what the beds
# published and what the station received. Needs a built tree in build/ (or BUILD=dir) with
# ward_bench and varnelo-ward-load.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
export BEDS=${1:-200} SECONDS_TO_RUN=${2:-600} WARMUP=${3:-60} TURN_EVERY=${TURN_EVERY:-900} ROOT=$PWD \
    BENCH=$PWD/$build/benchmarks/ward_bench LOAD=$PWD/$build/tools/ward-load/varnelo-ward-load
for program in "$BENCH" "$LOAD"; do
    [[ -x "$program" ]] || { echo "$0: $program is not built (the benchmarks need -DVARNELO_BUILD_BENCHMARKS=ON, the default of scripts/build.sh)" >&2; exit 2; }
done
unshare -n bash -c '
set -euo pipefail
ip link set lo up
work=$(mktemp -d)
trap "kill \$(jobs -p) 2>/dev/null; wait 2>/dev/null; rm -rf $work" EXIT
port=$((20000 + RANDOM % 20000))
ticks=$(getconf CLK_TCK)
cpu() { awk "{print \$14 + \$15}" /proc/$1/stat; }
echo "machine: $(nproc) cores, load average $(cut -d" " -f1-3 /proc/loadavg) at the start"
"$ROOT/scripts/ward-certs.sh" "$work/certs" station1 $(seq -f "bed%g" 1 "$BEDS") >/dev/null
"$ROOT/scripts/ward-broker.sh" "$work/certs" $port >"$work/broker.log" 2>&1 &
broker=$!
for i in $(seq 100); do
    (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && break
    sleep 0.1
done
"$BENCH" --station-run mqtts://127.0.0.1:$port "$work/certs" "$BEDS" "$SECONDS_TO_RUN" "$WARMUP" \
    >"$work/station.out" 2>"$work/station.log" &
station=$!
"$LOAD" --broker mqtts://127.0.0.1:$port --certs "$work/certs" --beds "$BEDS" \
    --turn-every "$TURN_EVERY" >"$work/load.out" 2>"$work/load.log" &
load=$!
sleep "$WARMUP"
broker_start=$(cpu $broker); load_start=$(cpu $load)
sleep "$SECONDS_TO_RUN"
broker_end=$(cpu $broker); load_end=$(cpu $load)
echo "machine: load average $(cut -d" " -f1-3 /proc/loadavg) at the end"
awk -v s="$broker_start" -v e="$broker_end" -v t="$ticks" -v d="$SECONDS_TO_RUN" \
    -v rss="$(awk "/VmRSS/ {print \$2}" /proc/$broker/status)" \
    "BEGIN { printf \"broker CPU %.2f %% of one core, RSS %.1f MiB\n\", 100 * (e - s) / t / d, rss / 1024 }"
awk -v s="$load_start" -v e="$load_end" -v t="$ticks" -v d="$SECONDS_TO_RUN" \
    "BEGIN { printf \"load (the beds) CPU %.2f %% of one core\n\", 100 * (e - s) / t / d }"
# The beds leave first, then the station counts what reached it.
sleep 5
kill -TERM $load; wait $load || true
sleep 3
kill -TERM $station; wait $station || true
cat "$work/station.out" "$work/load.out"
grep -v "^$" "$work/load.log" | tail -n 3
grep -i -E "warn|error" "$work/station.log" | head -n 5 || true
'
