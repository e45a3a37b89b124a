#!/usr/bin/env bash
# The panel against peers that answer slowly, on an X display of its own (Xvfb), driven with
# xdotool as a person drives it. Measures what a person would see while the peers take their time:
#
#   1. a device that answers after KQ_SLOW_DEVICE_MS (8000): a click on a unit sends its toggle
#      from the poller's request thread (the device time-out ends it after 5 s); meanwhile the
#      window is unmapped and mapped again and must paint itself anew, and a click on another
#      unit made during the wait reaches the device only after the first toggle has ended (the
#      requests run one after another); SIGTERM during that second wait; then a close click
#      (WM_DELETE_WINDOW, as a window manager sends it) made 0.5 s after a click on a unit;
#   2. an icon server that trickles its listings and icons (KQ_SLOW_TRICKLE_BYTES bytes every
#      KQ_SLOW_TRICKLE_MS ms, default 64 and 100): the title bar's "Build" button opens the
#      version window, whose inspectors list and fetch icons on the icon thread; the main window
#      must paint itself meanwhile; SIGTERM during those waits;
#   3. a device named by a host whose name server never answers (the test library
#      libkqz_silent_resolver.so, preloaded, holds each look-up of a name under .silent.test for
#      10 s): the title must say "Not connected" within the device's connect bound (2 s) of the
#      first request, the window must paint while the poller's next look-up is held, and a close
#      click and SIGTERM during such a look-up must end the program.
#
# It prints how long each wait lasted (from the log records the fake broker received, or from
# outside), the brightness of the window after each remap against its brightness before (the
# screen behind it is black: an unpainted window reads about 0) and the time from SIGTERM to the
# process's end, which must be under KQ_SLOW_EXIT_LIMIT_MS (2000). Exits non-zero when a window
# stayed unpainted or the program took longer to end.
#
#   bench/slow_peers.sh [BUILD_DIR]    (default: build/release)
#
# The build needs the panel and the fakes (-DKQ_TESTS=ON): targets kq3switch, kqz-fake-device,
# kqz-fake-broker, kqz-fake-fs and kqz_silent_resolver. Needs Xvfb, xdotool, ImageMagick, curl and
# python3 (scripts/deps.sh).
# KQ_SLOW_KEEP=1 keeps the work folder (logs, screenshots) and prints its path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
device_ms=${KQ_SLOW_DEVICE_MS:-8000}
trickle_ms=${KQ_SLOW_TRICKLE_MS:-100}
trickle_bytes=${KQ_SLOW_TRICKLE_BYTES:-64}
exit_limit_ms=${KQ_SLOW_EXIT_LIMIT_MS:-2000}

for tool in Xvfb xdotool import convert curl python3; do
    command -v "$tool" >/dev/null || {
        echo "slow_peers: $tool is missing (scripts/deps.sh installs it)" >&2
        exit 2
    }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kq-slow-XXXXXX")
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    if [ "${KQ_SLOW_KEEP:-0}" = "1" ]; then
        echo "work folder kept: $work"
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# wait_for SECONDS WHAT COMMAND...: runs COMMAND every 0.1 s until it succeeds.
wait_for() {
    local tries=$(($1 * 10)) what=$2
    shift 2
    until "$@"; do
        tries=$((tries - 1))
        if [ "$tries" -le 0 ]; then
            echo "slow_peers: $what did not happen in time" >&2
            exit 1
        fi
        sleep 0.1
    done
}

# ---- the X display and the peers ----------------------------------------------------------
# A black root window: whatever the panel does not paint reads black.
Xvfb -displayfd 3 -screen 0 1280x800x24 -br -nolisten tcp 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for 10 "the X server's start" test -s "$work/display"
export DISPLAY=":$(head -n 1 "$work/display")"

"$build/tests/fakes/kqz-fake-device" --port 0 --state 0101 >"$work/device.out" 2>&1 &
pids+=($!)
"$build/tests/fakes/kqz-fake-broker" --port 0 >"$work/broker.log" 2>"$work/broker.err" &
pids+=($!)
icons="$work/icon-server"
svg() { printf '<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><rect width="16" height="16" fill="%s"/></svg>' "$1"; }
mkdir -p "$icons/icons/txfstv" "$icons/icons/xlib"
for name in expandwhite collapsewhite openfolder folder file up rootorange rootgreen; do
    svg "#4a7ab8" >"$icons/icons/txfstv/$name.svg"
done
for name in x tkqz tmf txappupdate; do svg "#b84a4a" >"$icons/icons/xlib/$name.svg"; done
"$build/tests/fakes/kqz-fake-fs" --root "$icons" --map '/libx=d:\libx' --tls --port 0 \
    --trickle-ms "$trickle_ms" --trickle-bytes "$trickle_bytes" >"$work/fs.out" 2>&1 &
pids+=($!)
wait_for 10 "the fake device's start" grep -q listening "$work/device.out"
wait_for 10 "the fake broker's start" grep -q listening "$work/broker.err"
wait_for 10 "the fake icon server's start" grep -q '^certificate' "$work/fs.out"
device_port=$(sed -n 's|.*listening on http://[^:]*:\([0-9]*\).*|\1|p' "$work/device.out")
broker_port=$(sed -n 's|.*listening on tcp://[^:]*:\([0-9]*\).*|\1|p' "$work/broker.err")
fs_uri=$(sed -n 's/^listening on //p' "$work/fs.out")
fs_cert=$(sed -n 's/^certificate //p' "$work/fs.out")
fs_host=$(echo "$fs_uri" | sed 's|^https://\([^/]*\).*|\1|')
device() { curl -fsS "http://127.0.0.1:$device_port/_fake/$1"; }

# ---- the panel ----------------------------------------------------------------------------
panel=""
panel_dir=""
# start_panel NAME [HOST]: a fresh copy in a folder of its own (no icon cache), polling off, so
# that a click waits for its own toggle only. A HOST under .silent.test preloads the silent name
# server, and the panel counts as started once its title says "Not connected".
start_panel() {
    panel_dir="$work/$1"
    panel_host=${2:-127.0.0.1}
    mkdir -p "$panel_dir/CFG"
    cp "$build/app/kq3switch" "$panel_dir/kq3switch"
    printf '{"host":"%s","port":%s,"EnablePolling":false,"PollMS":1000}' \
        "$panel_host" "$device_port" >"$panel_dir/CFG/(tKQZCFG).json"
    printf '{"Host":"%s","ServiceURI":"%s","CAFile":"%s"}' "$fs_host" "$fs_uri" "$fs_cert" \
        >"$panel_dir/CFG/(txIconsCFG).json"
    device delay?0 >/dev/null
    device clear-log >/dev/null
    local started
    started=$(now_ms)
    local preload=""
    case "$panel_host" in *.silent.test) preload="$build/tests/fakes/libkqz_silent_resolver.so" ;; esac
    (cd "$panel_dir" && KQ3_LOG_BROKER="127.0.0.1:$broker_port" KQ3_UPDATE_SERVICE="" \
        LD_PRELOAD="$preload" ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}verify_asan_link_order=0" \
        exec ./kq3switch >"$panel_dir/out" 2>"$panel_dir/err") &
    panel=$!
    pids+=("$panel")
    if [ -n "$preload" ]; then
        wait_for 60 "the panel's title \"Not connected\"" panel_logged 'title = Not connected'
    else
        wait_for 60 "the panel's first poll" panel_polled
    fi
    window=$(xdotool search --onlyvisible --name '^KQ3 Switch$' | head -n 1)
    eval "$(xdotool getwindowgeometry --shell "$window")"  # X Y WIDTH HEIGHT
    sleep 0.5  # the first paint after the state
    local shown="the device's state"
    [ -n "$preload" ] && shown='"Not connected" (the connect bound is 2 s)'
    echo "panel started (pid $panel) and showed $shown after $(($(now_ms) - started)) ms"
}
panel_alive() {
    kill -0 "$panel" 2>/dev/null || {
        echo "slow_peers: the panel ended early" >&2
        cat "$panel_dir/err" >&2
        exit 1
    }
}
panel_polled() {
    panel_alive
    device log | grep -qx /get
}
# panel_logged TEXT: the broker has a record of this panel whose text is TEXT.
panel_logged() {
    panel_alive
    grep "\"processId\":$panel," "$work/broker.log" | grep -qF "\"text\":\"$1\""
}

# A point of the window given as fractions of its size: the layout scales with the window.
click_at() {
    xdotool mousemove --window "$window" "$(awk -v f="$1" -v w="$WIDTH" 'BEGIN{printf "%d", f*w}')" \
        "$(awk -v f="$2" -v h="$HEIGHT" 'BEGIN{printf "%d", f*h}')" click 1
}
# Position "2" of unit N (1..4) in the 1230x643 window: tSWB::ImgResize lays it out.
click_unit() { click_at 0.695 "$(awk -v n="$1" 'BEGIN{print (125 + 107 * (n - 1)) / 643}')"; }

# Mean brightness (0..1) of the screen where the window is.
brightness() {
    import -window root "$work/$1.png"
    convert "$work/$1.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -colorspace Gray \
        -format '%[fx:mean]' info:
}

failures=0
# remap NAME REFERENCE: unmaps the window, lets the black screen show, maps it again and reads
# its brightness 0.5 s later.
remap() {
    xdotool windowunmap "$window"
    sleep 0.3
    local hidden shown verdict=painted
    hidden=$(brightness "$1-unmapped")
    xdotool windowmap "$window"
    sleep 0.5
    shown=$(brightness "$1-remapped")
    if awk -v s="$shown" -v r="$2" 'BEGIN{exit !(s < r / 2)}'; then
        verdict="NOT PAINTED"
        failures=$((failures + 1))
    fi
    printf '  remap %-34s unmapped %.3f, mapped again %.3f (before: %.3f): %s\n' \
        "$1" "$hidden" "$shown" "$2" "$verdict"
}

# Seconds between the first broker record whose text matches $1 and the first later one that
# matches $2 (the records' time stamps are days since 1899-12-30).
logged_span() {
    awk -v a="$1" -v b="$2" '
        match($0, /"text":"[^"]*"/) { text = substr($0, RSTART, RLENGTH) }
        match($0, /"timeStamp":[0-9.]+/) { t = substr($0, RSTART + 12, RLENGTH - 12) + 0 }
        start == "" && text ~ a { start = t; next }
        start != "" && text ~ b { printf "%.2f", (t - start) * 86400; found = 1; exit }
        END { if (!found) printf "?" }' "$work/broker.log"
}

# The icon store's listings of process $1: each from its connection ("init" record) to its first
# icon asked for ("GetIcon"), which follows the listing. Prints count, shortest, longest, sum.
listing_spans() {
    awk -v pid="\"processId\":$1," '
        index($0, pid) == 0 { next }
        match($0, /"text":"[^"]*"/) { text = substr($0, RSTART, RLENGTH) }
        match($0, /"timeStamp":[0-9.]+/) { t = (substr($0, RSTART + 12, RLENGTH - 12) + 0) * 86400 }
        text ~ /"text":"init https/ { start = t; next }
        start != "" && text ~ /"text":"GetIcon/ {
            d = t - start; start = ""; n++; sum += d
            if (n == 1 || d < lo) lo = d
            if (d > hi) hi = d
        }
        END { if (n) printf "%d listings, %.1f to %.1f s each, %.1f s in all", n, lo, hi, sum
              else printf "no listing logged" }' "$work/broker.log"
}

# Sends the window WM_DELETE_WINDOW, as a window manager does for a click on its close button
# (Xvfb has no window manager, and xdotool's windowclose destroys the window instead).
close_click() {
    python3 - "$window" <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
d = x.XOpenDisplay(None)
e = Event()
e.xclient.type = 33  # ClientMessage
e.xclient.window = int(sys.argv[1])
e.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.xclient.format = 32
e.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, e.xclient.window, 0, 0, ctypes.byref(e))
x.XFlush(d)
PY
}

# stop_panel WHAT [close]: SIGTERM (or a close click) now; prints the time until the process has
# ended.
stop_panel() {
    local started ended code=0 road=SIGTERM
    started=$(now_ms)
    if [ "${2:-}" = close ]; then
        road="close click"
        close_click
    else
        kill -TERM "$panel"
    fi
    (sleep 20 && kill -KILL "$panel" 2>/dev/null) &
    local watchdog=$!
    wait "$panel" || code=$?
    ended=$(now_ms)
    kill "$watchdog" 2>/dev/null || true
    wait "$watchdog" 2>/dev/null || true
    local took=$((ended - started)) verdict=ok
    if [ "$took" -ge "$exit_limit_ms" ]; then
        verdict="OVER ${exit_limit_ms} ms"
        failures=$((failures + 1))
    fi
    printf '  %s %s: ended after %d ms (exit code %d): %s\n' "$road" "$1" "$took" "$code" "$verdict"
}

# ---- 1. the slow device -------------------------------------------------------------------
echo "== a device that answers after $device_ms ms"
start_panel panel-device
reference=$(brightness device-before)
device "delay?$device_ms" >/dev/null
clicked=$(now_ms)
click_unit 1
wait_for 5 "the first toggle's arrival" sh -c "curl -fsS http://127.0.0.1:$device_port/_fake/log | grep -qx '/toggle?1'"
sleep 1
remap "during the toggle wait" "$reference"
# A second click while the first waits: held until the first toggle is over.
click_unit 2
second_clicked=$(now_ms)
remap "after a second click" "$reference"
toggles_during=$(device log | grep -c '^/toggle' || true)
wait_for 30 "the second toggle's arrival" sh -c "curl -fsS http://127.0.0.1:$device_port/_fake/log | grep -qx '/toggle?2'"
second_arrived=$(now_ms)
first_wait=$(logged_span 'toggle = .*toggle\?1' 'ExecRequest.*toggle\?1')
echo "  first toggle: the request thread waited ${first_wait} s (the device time-out is 5 s)"
echo "  second click, $((second_clicked - clicked)) ms after the first: toggles at the device while the first waited: $toggles_during; its own reached the device $((second_arrived - clicked)) ms after the first click"
if [ "$toggles_during" != "1" ]; then
    echo "  a second toggle started while the first was waiting"
    failures=$((failures + 1))
fi
sleep 1
remap "during the second toggle's wait" "$reference"
stop_panel "during the second toggle's wait"
# The close click 0.5 s after a click on a unit: it must not be set aside until some other event.
start_panel panel-device-close
device "delay?$device_ms" >/dev/null
click_unit 3
sleep 0.5
stop_panel "0.5 s after a click on a unit" close

# ---- 2. the trickling icon server ---------------------------------------------------------
echo "== an icon server that sends $trickle_bytes bytes every $trickle_ms ms"
start_panel panel-icons
reference=$(brightness icons-before)
# The title bar's "Build 0" button (right of the middle, left of the reload button).
opened=$(now_ms)
click_at 0.879 0.039
sleep 1.5
remap "during the first icon listing" "$reference"
sleep 20
remap "20 s later, still listing" "$reference"
version=""
wait_version() { version=$(xdotool search --onlyvisible --name '^Version Information$' | head -n 1); [ -n "$version" ]; }
wait_for 120 "the version window" wait_version
echo "  the version window appeared $(($(now_ms) - opened)) ms after the click; meanwhile the icon thread made $(listing_spans "$panel")"
stop_panel "with the version window open"
# Once more, and SIGTERM while the version window still waits for the icon server.
start_panel panel-icons-stop
click_at 0.879 0.039
sleep 1.5
stop_panel "during the icon waits"

# ---- 3. the silent name server -------------------------------------------------------------
echo "== a device named by a host whose name server never answers"
start_panel panel-silent kqz.silent.test
reference=$(brightness silent-before)
sleep 1.5  # the poller's next look-up, held for 10 s
remap "during a held look-up" "$reference"
stop_panel "during a held look-up" close
start_panel panel-silent-term kqz.silent.test
sleep 1.5
stop_panel "during a held look-up"

echo "failures: $failures"
[ "$failures" -eq 0 ]
