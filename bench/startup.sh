#!/usr/bin/env bash
# Times the panel's start: from the launch of the process to the first request the device sees,
# and its resident memory once it runs. Each start gets a fresh fake switch device and fake log
# broker on free loopback ports and a copy of the panel in a folder of its own, whose settings
# poll the device once a second; the panel runs offscreen. After the first request it runs on
# for a settling time, then its memory is read from /proc/<pid>/smaps_rollup and it is stopped.
# Prints each start, then the median and the spread (lowest, highest), and for the last start
# the resident memory by mapping (/proc/<pid>/smaps), the largest first.
#
#   bench/startup.sh [BUILD_DIR] [STARTS]    (defaults: build/release, 10)
#
# The build needs the panel and the fakes (-DKQ_TESTS=ON): targets kq3switch, kqz-fake-device
# and kqz-fake-broker; a Release build without sanitizers gives the figures that count.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
starts=${2:-10}
settle=${KQ_STARTUP_SETTLE:-2}

work=$(mktemp -d "${TMPDIR:-/tmp}/kq-startup-XXXXXX")
pids=()
stop_all() {
    local pid
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    pids=()
}
cleanup() {
    stop_all
    rm -rf "$work"
}
trap cleanup EXIT

wait_for_line() {  # file pattern what tenths
    local i
    for i in $(seq "${4:-100}"); do
        if grep -q "$2" "$1" 2>/dev/null; then return 0; fi
        sleep 0.1
    done
    echo "startup: $3 did not come" >&2
    exit 1
}

# Resident memory by kind from smaps_rollup, in KiB: Rss Anonymous Pss.
rollup() {
    awk '/^Rss:/ { r = $2 } /^Anonymous:/ { a = $2 } /^Pss:/ { p = $2 }
         END { print r, a, p }' "/proc/$1/smaps_rollup"
}

# Resident KiB per mapping name (anonymous mappings as [anon]), largest first.
by_mapping() {
    awk '
        /^[0-9a-f]+-[0-9a-f]+ / { name = (NF >= 6 ? $6 : "[anon]"); next }
        /^Rss:/ { rss[name] += $2 }
        END { for (n in rss) if (rss[n] > 0) printf "%8d KiB  %s\n", rss[n], n }
    ' "/proc/$1/smaps" | sort -rn
}

mkdir -p "$work/panel/CFG"
cp "$build/app/kq3switch" "$work/panel/kq3switch"
results="$work/results"
: >"$results"
for run in $(seq "$starts"); do
    "$build/tests/fakes/kqz-fake-device" --port 0 --state 0101 --tell-first yes \
        >"$work/device.log" 2>&1 &
    pids+=($!)
    "$build/tests/fakes/kqz-fake-broker" --port 0 >/dev/null 2>"$work/broker.err" &
    pids+=($!)
    wait_for_line "$work/device.log" listening "the fake device"
    wait_for_line "$work/broker.err" listening "the fake log broker"
    device_port=$(sed -n 's|.*listening on http://[^:]*:\([0-9]*\).*|\1|p' "$work/device.log")
    broker_port=$(sed -n 's|.*listening on tcp://[^:]*:\([0-9]*\).*|\1|p' "$work/broker.err")
    printf '{"host":"127.0.0.1","port":%s,"EnablePolling":true,"PollMS":1000}' "$device_port" \
        >"$work/panel/CFG/(tKQZCFG).json"

    # The clock is read right before the exec, in the process that becomes the panel.
    (cd "$work/panel" && export QT_QPA_PLATFORM=offscreen KQ3_LOG_BROKER="127.0.0.1:$broker_port" &&
        exec bash -c 'date +%s.%N >../launched; exec ./kq3switch' >"$work/panel.out" \
        2>"$work/panel.err") &
    panel=$!
    pids+=("$panel")
    wait_for_line "$work/device.log" "first request at" "the panel's first device request" 100
    sleep "$settle"
    if ! kill -0 "$panel" 2>/dev/null; then
        echo "startup: the panel ended early" >&2
        cat "$work/panel.err" >&2
        exit 1
    fi
    first=$(sed -n 's/^first request at //p' "$work/device.log")
    launched=$(cat "$work/launched")
    read -r rss anon pss < <(rollup "$panel")
    if [ "$run" -eq "$starts" ]; then by_mapping "$panel" >"$work/mappings"; fi
    echo "$launched $first $rss $anon $pss" |
        awk '{ printf "%.4f %d %d %d\n", $2 - $1, $3, $4, $5 }' >>"$results"
    awk -v run="$run" '{ printf "start %2d: first device request after %.3f s, resident %.1f MB " \
        "(anonymous %.1f MB, proportional %.1f MB)\n", run, $1, $2 / 1024, $3 / 1024, $4 / 1024 }' \
        <(tail -n 1 "$results")
    stop_all
done

summary() {  # column label unit scale
    sort -n -k "$1" "$results" | awk -v c="$1" -v label="$2" -v unit="$3" -v scale="$4" '
        { v[NR] = $c / scale }
        END {
            m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf "%-34s median %7.3f %s, spread %.3f .. %.3f %s\n", label, m, unit, v[1], v[NR], unit
        }'
}
echo
echo "over $starts starts (offscreen; memory $settle s after the first request):"
summary 1 "start to first device request" s 1
summary 2 "resident memory (Rss)" MB 1024
summary 3 "  anonymous" MB 1024
summary 4 "  proportional (Pss)" MB 1024
echo
echo "resident memory by mapping, last start:"
head -n 25 "$work/mappings"
