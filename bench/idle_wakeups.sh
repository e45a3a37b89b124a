#!/usr/bin/env bash
# Counts how often an idle panel wakes up. Starts the fake switch device and the fake log
# broker on free loopback ports, then the panel (offscreen) from a copy in a folder of its own,
# whose settings poll the device once a second. After a settling time it reads the context
# switches (voluntary + nonvoluntary) of every thread from /proc/<pid>/task/*/status, waits,
# reads them again and prints the wake-ups per thread and per second.
#
#   bench/idle_wakeups.sh [BUILD_DIR] [SECONDS]    (defaults: build/release, 20)
#
# The build needs the panel and the fakes (-DKQ_TESTS=ON): targets kq3switch, kqz-fake-device
# and kqz-fake-broker.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
seconds=${2:-20}
settle=${KQ_IDLE_SETTLE:-5}

work=$(mktemp -d "${TMPDIR:-/tmp}/kq-idle-XXXXXX")
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

wait_for_line() {  # file pattern what
    local i
    for i in $(seq 100); do
        if grep -q "$2" "$1" 2>/dev/null; then return 0; fi
        sleep 0.1
    done
    echo "idle_wakeups: $3 did not start" >&2
    exit 1
}

"$build/tests/fakes/kqz-fake-device" --port 0 --state 0101 >"$work/device.log" 2>&1 &
pids+=($!)
"$build/tests/fakes/kqz-fake-broker" --port 0 >/dev/null 2>"$work/broker.err" &
pids+=($!)
wait_for_line "$work/device.log" listening "the fake device"
wait_for_line "$work/broker.err" listening "the fake log broker"
device_port=$(sed -n 's|.*listening on http://[^:]*:\([0-9]*\).*|\1|p' "$work/device.log")
broker_port=$(sed -n 's|.*listening on tcp://[^:]*:\([0-9]*\).*|\1|p' "$work/broker.err")

mkdir -p "$work/panel/CFG"
cp "$build/app/kq3switch" "$work/panel/kq3switch"
printf '{"host":"127.0.0.1","port":%s,"EnablePolling":true,"PollMS":1000}' "$device_port" \
    >"$work/panel/CFG/(tKQZCFG).json"
(cd "$work/panel" && QT_QPA_PLATFORM=offscreen KQ3_LOG_BROKER="127.0.0.1:$broker_port" \
    exec ./kq3switch >"$work/panel.out" 2>"$work/panel.err") &
panel=$!
pids+=("$panel")
sleep "$settle"
if ! kill -0 "$panel" 2>/dev/null; then
    echo "idle_wakeups: the panel ended early" >&2
    cat "$work/panel.err" >&2
    exit 1
fi

# One line per thread: tid name switches.
snapshot() {
    local status tid name v n
    for status in /proc/"$panel"/task/*/status; do
        tid=${status%/status}
        tid=${tid##*/}
        name=$(sed -n 's/^Name:\t//p' "$status" 2>/dev/null) || continue
        v=$(sed -n 's/^voluntary_ctxt_switches:\t//p' "$status" 2>/dev/null) || continue
        n=$(sed -n 's/^nonvoluntary_ctxt_switches:\t//p' "$status" 2>/dev/null) || continue
        [ -n "$v" ] && echo "$tid ${name// /_} $((v + n))"
    done
}

curl -fsS "http://127.0.0.1:$device_port/_fake/clear-log" >/dev/null
snapshot >"$work/before"
sleep "$seconds"
snapshot >"$work/after"
polls=$(grep -c '^/get' <(curl -fsS "http://127.0.0.1:$device_port/_fake/log" 2>/dev/null) || true)

echo "idle panel, $seconds s, device polled every 1000 ms ($polls requests seen by the device)"
awk -v seconds="$seconds" '
    NR == FNR { before[$1] = $3; next }
    {
        d = $3 - ($1 in before ? before[$1] : 0)
        total += d
        printf "%8s %-18s %7d  %7.2f/s\n", $1, $2, d, d / seconds
    }
    END { printf "%8s %-18s %7d  %7.2f/s\n", "", "all threads", total, total / seconds }
' "$work/before" "$work/after"
