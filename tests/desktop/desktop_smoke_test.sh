#!/usr/bin/env bash
# The program on a real X desktop: an X server of its own (Xvfb) with a real
# window manager (openbox), which the offscreen platform of the other window
# tests never meets. It checks what only shows up there: the main window fits
# the screen and keeps its size, the program sits idle while nobody touches
# it, the main dialogs open and close by keys, and closing the window ends
# the program cleanly.
#
# usage: desktop_smoke_test.sh ORVALIS IMAGE
# Environment: SMOKE_SCREENSHOT=FILE keeps a picture of the screen.
set -uo pipefail

orvalis=${1:?usage: $0 ORVALIS IMAGE}
image=${2:?usage: $0 ORVALIS IMAGE}
screen_width=1600
screen_height=900
# CPU seconds the idle program may use in the quiet period: a runaway layout
# or timer loop burns most of a core, an idle program next to nothing.
idle_seconds=5
idle_cpu_limit_ms=500

for tool in Xvfb openbox xdotool xprop; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAIL: $tool is missing (scripts/install-deps installs it)"
        exit 1
    fi
done

work=$(mktemp -d)
xvfb_pid=
openbox_pid=
orvalis_pid=

cleanup() {
    for pid in $orvalis_pid $openbox_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null
    done
    for pid in $orvalis_pid $openbox_pid $xvfb_pid; do
        # A process that ignores TERM for five seconds is killed.
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
die() {
    echo "FAIL: $*"
    [ -f "$work/orvalis.log" ] && sed 's/^/orvalis: /' "$work/orvalis.log"
    exit 1
}

# Polls a command until it succeeds; false after `tries` tenths of a second.
wait_for() {
    local tries=$1
    shift
    for _ in $(seq "$tries"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# --- The X server on a free display number, and the window manager.
Xvfb -displayfd 3 -screen 0 "${screen_width}x${screen_height}x24" -nolisten tcp \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for 100 grep -q '[0-9]' "$work/display" || die "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(tr -dc '0-9' <"$work/display")"

mkdir -p "$work/home" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

openbox --sm-disable >"$work/openbox.log" 2>&1 &
openbox_pid=$!
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 100 wm_running || die "openbox did not start: $(cat "$work/openbox.log")"

# --- The program with a fresh configuration and an image.
# Under AddressSanitizer, D-Bus's buffers count as leaks at exit: they are
# the system library's, not ours.
LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/system_leaks.supp" \
    QT_QPA_PLATFORM=xcb "$orvalis" "$image" >"$work/orvalis.log" 2>&1 &
orvalis_pid=$!

# --all: the window of this process with this title (xdotool's default is
# either); --onlyvisible: Qt's hidden helper windows carry the title too.
main_window() {
    xdotool search --all --onlyvisible --pid "$orvalis_pid" --name '^Orvalis 6$' 2>/dev/null | head -n 1
}
has_main_window() { [ -n "$(main_window)" ]; }
wait_for 300 has_main_window || die "no main window appeared"
window=$(main_window)
sleep 3 # the splash has gone, the image is shown, the layout has settled

geometry() { xdotool getwindowgeometry --shell "$window" | grep -E '^(X|Y|WIDTH|HEIGHT)=' | tr '\n' ' '; }
cpu_ms() {
    # utime + stime of the process, fields 14 and 15 of its stat line (the
    # name in field 2 cannot hold blanks here).
    local ticks
    ticks=$(awk '{ print $14 + $15 }' "/proc/$orvalis_pid/stat")
    echo $((ticks * 1000 / $(getconf CLK_TCK)))
}

first=$(geometry)
cpu_before=$(cpu_ms)
sleep "$idle_seconds"
cpu_after=$(cpu_ms)
second=$(geometry)
echo "main window: $second(screen ${screen_width}x${screen_height})"
echo "CPU over ${idle_seconds} s of quiet: $((cpu_after - cpu_before)) ms"

X= Y= WIDTH= HEIGHT=
eval "$second"
[ -n "$WIDTH" ] || die "the main window's geometry cannot be read"
if [ "$X" -lt 0 ] || [ "$Y" -lt 0 ] || [ $((X + WIDTH)) -gt $screen_width ] ||
    [ $((Y + HEIGHT)) -gt $screen_height ]; then
    fail "the main window ($second) does not fit the ${screen_width}x${screen_height} screen"
fi
[ "$first" = "$second" ] || fail "the main window keeps changing: $first then $second"
[ $((cpu_after - cpu_before)) -le $idle_cpu_limit_ms ] ||
    fail "the idle program used $((cpu_after - cpu_before)) ms of CPU in ${idle_seconds} s"

if [ -n "${SMOKE_SCREENSHOT:-}" ] && command -v import >/dev/null; then
    import -window root "$SMOKE_SCREENSHOT" || echo "note: no screenshot"
fi

# --- The main dialogs by keys: each opens its window, Escape closes it.
alive() { kill -0 "$orvalis_pid" 2>/dev/null; }
dialog_shown() { xdotool search --all --onlyvisible --pid "$orvalis_pid" --name "$1" >/dev/null 2>&1; }
dialog_gone() { ! dialog_shown "$1"; }

try_dialog() {
    local title=$1
    shift
    xdotool windowactivate --sync "$window" >/dev/null 2>&1
    for keys in "$@"; do
        xdotool key --clearmodifiers "$keys"
        sleep 0.3 # a menu opened by the first key is up before the next
    done
    if ! wait_for 100 dialog_shown "$title"; then
        fail "the dialog \"$title\" did not open on $*"
        return
    fi
    xdotool key Escape
    wait_for 100 dialog_gone "$title" || fail "the dialog \"$title\" did not close on Escape"
    alive || die "the program ended after the dialog \"$title\""
}
try_dialog '^Open Image$' ctrl+o
try_dialog '^Options$' alt+t o
try_dialog '^About Orvalis$' alt+h a

# --- Closing the window through the window manager ends the program.
xdotool windowactivate --sync "$window" >/dev/null 2>&1
xdotool key --clearmodifiers alt+F4
ended() { ! alive; }
if wait_for 150 ended; then
    wait "$orvalis_pid"
    status=$?
    orvalis_pid=
    [ "$status" -eq 0 ] || fail "the program exited with status $status"
else
    fail "the program did not end when its window was closed"
fi

if [ "$failures" -gt 0 ]; then
    sed 's/^/orvalis: /' "$work/orvalis.log"
    echo "$failures check(s) failed"
    exit 1
fi
echo "desktop smoke test passed"
