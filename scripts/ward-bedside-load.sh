#!/usr/bin/env bash
# Whole-program figures of a headless bedside publishing to a ward, against the windowed app, at the
# same reading rate: CPU time per second and memory (resident at the end, and peak), each measured
# over SECONDS after a 10 s warm-up. Everything runs on loopback in a network namespace of its own:
# a Mosquitto with fresh certificates (scripts/ward-certs.sh, scripts/ward-broker.sh), the device
# emulator at RATE readings a second, `varnelo --headless` with the ward, then the window under
# Xvfb (no ward) on the same emulator.
#
#   scripts/ward-bedside-load.sh [SECONDS, default 60] [RATE, default 5]
#
# Needs a built tree in build/ (or BUILD=dir) and xvfb-run for the windowed run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
rate=${2:-5}
build=${BUILD:-build}
export SECONDS_TO_RUN=$seconds RATE=$rate APP=$PWD/$build/src/varnelo \
    EMU=$PWD/$build/tools/device-emulator/varnelo-device-emulator ROOT=$PWD
unshare -n bash -c '
set -euo pipefail
ip link set lo up
work=$(mktemp -d)
trap "kill \$(jobs -p) 2>/dev/null; wait 2>/dev/null; rm -rf $work" EXIT
port=$((20000 + RANDOM % 20000))
"$ROOT/scripts/ward-certs.sh" "$work/certs" bed1 >/dev/null
"$ROOT/scripts/ward-broker.sh" "$work/certs" $port >"$work/broker.log" 2>&1 &
"$EMU" --port 0 --scenario turning --rate "$RATE" >"$work/emulator.log" 2>&1 &
for i in $(seq 100); do grep -q "ws://127.0.0.1:" "$work/emulator.log" && break; sleep 0.1; done
url=$(grep -o "ws://127.0.0.1:[0-9]*" "$work/emulator.log" | head -n 1)
ticks=$(getconf CLK_TCK)

# measure NAME PID: CPU per second and memory over the run, after the warm-up.
measure() {
    sleep 10
    local start end
    start=$(awk "{print \$14 + \$15}" /proc/$2/stat)
    sleep "$SECONDS_TO_RUN"
    end=$(awk "{print \$14 + \$15}" /proc/$2/stat)
    awk -v n="$1" -v s="$start" -v e="$end" -v t="$ticks" -v d="$SECONDS_TO_RUN" \
        -v rss="$(awk "/VmRSS/ {print \$2}" /proc/$2/status)" \
        -v hwm="$(awk "/VmHWM/ {print \$2}" /proc/$2/status)" \
        "BEGIN { printf \"%-34s CPU %5.2f %% of one core   RSS %6.1f MiB   peak %6.1f MiB\n\", n, 100 * (e - s) / t / d, rss / 1024, hwm / 1024 }"
}

"$APP" --headless --data-dir "$work/headless" --lang en --url "$url" \
    --ward mqtts://127.0.0.1:$port --ward-id ward1 --bed bed1 \
    --ward-ca "$work/certs/ca.crt" --ward-cert "$work/certs/bed1.crt" --ward-key "$work/certs/bed1.key" \
    2>"$work/headless.log" &
headless=$!
measure "headless bedside with the ward" $headless
kill -TERM $headless; wait $headless || true

if command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1600x1000x24" "$APP" --data-dir "$work/window" --lang en --url "$url" \
        2>"$work/window.log" &
    sleep 3
    window=$(pgrep -n -f -- "^$APP --data-dir $work/window" || true)
    [ -n "$window" ] && measure "windowed app (no ward)" $window
fi
'
