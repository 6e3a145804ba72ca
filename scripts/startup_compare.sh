#!/usr/bin/env bash
# Start-up and memory of the dashboard against a bare Qt window with one label, and optionally
# against an older build of the dashboard: the programs run in turns (old, new, bare, old, new,
# bare, ...) so that a change in the machine's load falls on all of them alike, each in a network
# namespace of its own with only loopback up. Prints every run, then the medians and each
# dashboard's medians as ratios to the bare window's.
#
#   scripts/startup_compare.sh NEW_BENCH BARE_BENCH [OLD_BENCH] [rounds, default 4] [seconds, default 60]
#
# NEW_BENCH and OLD_BENCH are startup_bench executables, BARE_BENCH a startup_bare_bench; each
# prints a line "startup-figures: first_frame_ms=.. first_frame_cpu_ms=.. rss_after_kib=..
# peak_kib=..". On a machine shared with other work the CPU time to the first frame is the steadier
# figure: the wall-clock time includes the waits for a core.
set -uo pipefail
new=${1:?new startup_bench}
bare=${2:?startup_bare_bench}
old=${3:-}
rounds=${4:-4}
seconds=${5:-60}

declare -A programs=([new]=$new [bare]=$bare)
order=(new bare)
if [[ -n $old ]]; then
    programs[old]=$old
    order=(old new bare)
fi

declare -A frames cpus memories peaks
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((round = 1; round <= rounds; ++round)); do
    for name in "${order[@]}"; do
        load=$(cut -d' ' -f1 /proc/loadavg)
        line=$(QT_QPA_PLATFORM=offscreen unshare -n sh -c 'ip link set lo up; "$0" "$1"' \
            "${programs[$name]}" "$seconds" 2>/dev/null | grep '^startup-figures:')
        if [[ -z $line ]]; then
            echo "round $round $name: no figures"
            continue
        fi
        frame=$(sed -E 's/.*first_frame_ms=([0-9-]+).*/\1/' <<<"$line")
        cpu=$(sed -E 's/.*first_frame_cpu_ms=([0-9-]+).*/\1/' <<<"$line")
        memory=$(sed -E 's/.*rss_after_kib=([0-9-]+).*/\1/' <<<"$line")
        peak=$(sed -E 's/.*peak_kib=([0-9-]+).*/\1/' <<<"$line")
        frames[$name]+="$frame "
        cpus[$name]+="$cpu "
        memories[$name]+="$memory "
        peaks[$name]+="$peak "
        awk -v r="$round" -v n="$name" -v l="$load" -v f="$frame" -v c="$cpu" -v s="$seconds" \
            -v m="$memory" -v p="$peak" 'BEGIN { printf "round %d %-4s load %-5s first frame %4d ms (%4d ms CPU), after %d s %6.1f MiB, peak %6.1f MiB\n",
                r, n, l, f, c, s, m / 1024, p / 1024 }'
    done
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

median() { tr ' ' '\n' | grep -v '^$' | sort -n | awk '{v[NR] = $1} END {
    if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2];
    else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A medianFrame medianCpu medianMemory medianPeak
for name in "${order[@]}"; do
    medianFrame[$name]=$(median <<<"${frames[$name]:-}")
    medianCpu[$name]=$(median <<<"${cpus[$name]:-}")
    medianMemory[$name]=$(median <<<"${memories[$name]:-}")
    medianPeak[$name]=$(median <<<"${peaks[$name]:-}")
done
echo "medians of $rounds rounds (ratio to the bare window):"
for name in "${order[@]}"; do
    awk -v n="$name" -v f="${medianFrame[$name]}" -v c="${medianCpu[$name]}" \
        -v m="${medianMemory[$name]}" -v p="${medianPeak[$name]}" -v bf="${medianFrame[bare]}" \
        -v bc="${medianCpu[bare]}" -v bm="${medianMemory[bare]}" -v bp="${medianPeak[bare]}" \
        -v s="$seconds" 'BEGIN {
        printf "  %-4s first frame %6.1f ms (%.2f x), CPU %6.1f ms (%.2f x), after %d s %5.1f MiB (%.2f x), peak %5.1f MiB (%.2f x)\n",
            n, f, f / bf, c, c / bc, s, m / 1024, m / bm, p / 1024, p / bp }'
done
