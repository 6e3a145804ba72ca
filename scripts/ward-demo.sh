#!/usr/bin/env bash
# A whole ward on one computer, all on loopback (127.0.0.1): a Mosquitto with the shipped
# configuration and fresh certificates, the device emulator serving N mats (one port each, the
# scenarios and turn rhythms spread so that the beds differ), N headless bedsides and a station
# window. Ctrl+C (or closing the station) stops everything this script started.
#
#   scripts/ward-demo.sh [N]          (N beds, 1 to 32, default 8)
#
# VARNELO_BUILD_DIR names the build tree (default: build). The beds are simulated patients on
# emulated mats: nothing here is patient data.
set -euo pipefail

beds=${1:-8}
if ! [[ "$beds" =~ ^[0-9]+$ ]] || ((beds < 1 || beds > 32)); then
    echo "usage: $0 [N]   (N from 1 to 32)" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNELO_BUILD_DIR:-$here/build}
varnelo=$build/src/varnelo
emulator=$build/tools/device-emulator/varnelo-device-emulator
for program in "$varnelo" "$emulator"; do
    [[ -x "$program" ]] || { echo "$0: $program is missing; build first (cmake --build $build)" >&2; exit 2; }
done

work=$(mktemp -d -t varnelo-ward-demo.XXXXXX)
pids=()
stop_all() {
    trap - INT TERM EXIT
    # Only what this script started, by process id; the bedsides get SIGTERM so that they say
    # `offline` on purpose and close their recordings.
    for pid in "${pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap stop_all INT TERM EXIT

# A free port on loopback: the first that nothing answers on, from a random start.
free_port() {
    local port
    for _ in $(seq 1 200); do
        port=$((20000 + RANDOM % 20000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return
        fi
    done
    echo "$0: no free port on 127.0.0.1" >&2
    exit 1
}

names=()
for i in $(seq 1 "$beds"); do names+=("bed$i"); done
"$here/scripts/ward-certs.sh" "$work/certs" "${names[@]}" station1 >/dev/null

port=$(free_port)
"$here/scripts/ward-broker.sh" "$work/certs" "$port" 2>"$work/broker.log" &
pids+=($!)
for _ in $(seq 1 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
done
echo "broker on mqtts://127.0.0.1:$port"

scenarios=(turning still supine seated left right hotspot rolling)
ward=(--ward "mqtts://127.0.0.1:$port" --ward-id ward1 --ward-ca "$work/certs/ca.crt")
for i in $(seq 1 "$beds"); do
    scenario=${scenarios[$(((i - 1) % ${#scenarios[@]}))]}
    "$emulator" --address 127.0.0.1 --port 0 --scenario "$scenario" --rate 5 \
        --turn-every $((20 + 7 * i)) >"$work/mat$i.log" 2>&1 &
    pids+=($!)
    url=""
    for _ in $(seq 1 100); do
        url=$(sed -n 's/^Listening on \(ws:\/\/[^ ]*\).*/\1/p' "$work/mat$i.log" | head -n 1)
        [[ -n "$url" ]] && break
        sleep 0.1
    done
    [[ -n "$url" ]] || { echo "$0: mat $i did not start; see its log:" >&2; cat "$work/mat$i.log" >&2; exit 1; }
    mkdir -m 700 -p "$work/bed$i"
    "$varnelo" --headless --data-dir "$work/bed$i" --url "$url" --turn-hold 5 "${ward[@]}" \
        --bed "bed$i" --bed-label "Room $(((i + 1) / 2)), $(((i - 1) % 2 == 0 ? 1 : 2))" \
        --ward-cert "$work/certs/bed$i.crt" --ward-key "$work/certs/bed$i.key" \
        2>"$work/bed$i.log" &
    pids+=($!)
    echo "bed$i: $scenario on $url"
done

mkdir -m 700 -p "$work/station"
echo "station window: close it or press Ctrl+C to stop everything"
"$varnelo" --station --data-dir "$work/station" "${ward[@]}" --bed station1 \
    --ward-cert "$work/certs/station1.crt" --ward-key "$work/certs/station1.key" &
station=$!
pids+=("$station")
wait "$station" || true
