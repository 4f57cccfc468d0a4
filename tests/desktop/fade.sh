#!/bin/bash
# The fade on two monitors or outputs, the same scenario on every desktop of the table below
# (one ctest test per row, desktop.fade_NAME; usage: fade.sh NAME), as a new user meets it (no
# settings file of the user's; an all-users file gives a 10 s delay, so the fade is the default
# 2 s to the default opacity), read again and again by the desktop's own sampler (xprobe on X11,
# grim on sway, the compositor's screenshot interface on KWin and GNOME) at a point of each
# output, both in each reading: "Dim Now" from the tray menu fades; the idle dimming comes a full
# delay after the last input and fades; on each output every reading is as dark as the one
# before or darker, in small steps, down to the opacity, reached within the fade and one frame
# of the first change, and kept. A pointer motion, then a key, in the middle of a fade light
# both at once, and the next dimming comes a full delay after that input, fading again from
# clear. With a fade of 0 the dimming comes in one step. A screenshot taken in the middle of a
# fade is kept as mid-fade.png among the artifacts.

# shellcheck disable=SC2119  # optional arguments left out on purpose

# row NAME TRAY UNDIM_MS POINT...: a desktop (its harness lib/NAME_harness.sh); its tray (xembed:
# the program's icon in the X tray, its menu opened by a click; sni: a stand-in
# StatusNotifierWatcher, the menu clicked over dbusmenu); the milliseconds from an input to the
# end of the first lit reading; the points read, "OUTPUT X Y" in output coordinates, one of
# each output.
ROW=
row() {
    [[ $1 == "${DESKTOP:-}" ]] || return 0
    ROW=$1 TRAY=$2 UNDIM_MS=$3
    shift 3
    POINTS=("$@")
}
DESKTOP=${1:-}

# The middle of each monitor; an input is timed by the X server's count.
row x11 xembed 500 "DUMMY0 640 400" "DUMMY1 512 384"
# Across the outputs' shared edge. A key goes through wtype, which waits 100 ms before it types,
# and an input is timed from before it is sent.
row sway sni 700 "HEADLESS-1 1270 400" "HEADLESS-2 10 400"
# Across the outputs' shared edge; an input is timed from before it is sent.
row kwin sni 500 "Virtual-0 1014 384" "Virtual-1 10 384"
# Across the monitors' shared edge; an input is timed by the idle monitor's count.
row gnome sni 500 "screen 1270 400" "screen 1290 400"

[[ -n $ROW ]] || { echo "usage: fade.sh DESKTOP (x11, sway, kwin or gnome)" >&2; exit 2; }
# shellcheck disable=SC2034  # read by the harness
QL_TEST_NAME=fade_$ROW
# GNOME's second monitor, beside the first as on the other desktops.
# shellcheck disable=SC2034  # read by the harness
QL_GNOME_MORE_MONITORS=(1024x768)
# shellcheck disable=SC1090  # the row's harness
source "$(dirname "$0")/lib/${ROW}_harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"
source "$(dirname "$0")/fixtures/fade_lib.sh"
FADE_UNDIM_MS=$UNDIM_MS

if [[ $TRAY == sni ]]; then
    "$QL_PYTHON" -c 'import dbus, gi' 2>/dev/null || ql_skip "$QL_PYTHON lacks dbus or gi"
fi

ql_wl_start
if [[ $TRAY == sni ]]; then
    ql_spawn watcher "$QL_PYTHON" "$CORE_FIXTURES/tray_sni_watcher.py"
    WATCHER_OUT=$QL_SANDBOX/logs/watcher.out
    ql_wait_until 15 grep -qx ready "$WATCHER_OUT" || ql_fail "the stand-in tray host did not start"
fi
core_write "$(core_global_ini)" '[NPrefs/app_ints]' '0=10'
[[ ! -e $(core_user_ini) ]] || ql_fail "a settings file exists before the first start"

INPUT_US='' INPUT_SENT_US=''
# input HOOK ARGS...: user input through the desktop's hook; its time in INPUT_US (when the
# desktop counted it, where it tells; the clock before it was sent otherwise), that clock in
# INPUT_SENT_US.
input() {
    INPUT_SENT_US=${EPOCHREALTIME/[.,]/}
    "$@" || ql_fail "the desktop did not take the input $*"
    INPUT_US=$(ql_wl_input_counted) || INPUT_US=$INPUT_SENT_US
}
# ms US: microseconds since the epoch as fade_check takes times, in milliseconds.
ms() { printf '%d.%03d\n' $(( $1 / 1000 )) $(( $1 % 1000 )); }
input_ms() { ms "$INPUT_US"; }
# before_input_ms: a time at which the latest input had certainly not come yet, for cutting
# readings off before it: the earlier of the clock before it was sent and the time the desktop
# counts (which it may keep in whole milliseconds).
before_input_ms() { ms $(( INPUT_SENT_US < INPUT_US ? INPUT_SENT_US : INPUT_US )); }
until_input_plus() {
    _ql_us "$1"
    local left=$(( INPUT_US + _QL_US - ${EPOCHREALTIME/[.,]/} ))
    (( left > 0 )) || left=0
    printf '%d.%06d\n' $(( left / 1000000 )) $(( left % 1000000 ))
}

# Input first: a desktop that tells the idle time (GNOME) has been idle since it started.
input ql_wl_key space

app_up() { grep -q '^quietlight desktop: ' "$QL_APP_ERR"; }
start_app() {
    if [[ $TRAY == xembed ]]; then
        core_start
    else
        ql_app_start
        ql_wait_until 15 app_up || ql_fail "the program did not say which desktop it found: $(cat "$QL_APP_ERR")"
    fi
}
start_app

SAMPLES='' SAMPLER='' SAMPLER_PID=''
# sample_start NAME MS: readings of POINTS for MS milliseconds in the background, in SAMPLES;
# returns once the first has come, so that what follows is read from its beginning.
sample_start() {
    ql_wl_sampler "$2" "${POINTS[@]}"
    ql_spawn "sample.$1" "${QL_WL_SAMPLER[@]}"
    SAMPLES=$QL_SANDBOX/logs/sample.$1.out SAMPLER=sample.$1 SAMPLER_PID=$QL_SPAWNED_PID
    ql_wait_until 10 test -s "$SAMPLES" ||
        ql_fail "no reading from the sampling $SAMPLER: $(tail -n 3 "$QL_SANDBOX/logs/$SAMPLER.err")"
}
# sample_end: the latest readings end (bounded: their length has passed already, and a reading
# has a bound of its own).
sample_end() {
    ql_wait_until 15 ! _ql_alive "$SAMPLER_PID" || ql_fail "the sampling $SAMPLER did not end"
    ql_process_stop "$SAMPLER" >/dev/null 2>&1 || true
}

# check NAME SAMPLES [INPUT_MS [NEXT_INPUT_MS]]: fade_check on the readings, logged.
check() {
    local name=$1 out; shift
    out=$(fade_check "$@") || ql_fail "$name: $out"
    ql_log "$name: $out"
}

# mid_fade: the latest readings show a fade under way, begun after the latest input.
mid_fade() { fade_under_way "$SAMPLES" "$(input_ms)" 3; }
# wait_mid_fade WHAT: mid_fade within 13 s of the input; otherwise what the readings show.
wait_mid_fade() {
    ql_wait_until "$(until_input_plus 13)" mid_fade ||
        ql_fail "no fade under way 13 s after $1: $(fade_check "$SAMPLES" "$(input_ms)")"
}

# ---- Dim Now fades
if [[ $TRAY == xembed ]]; then
    ql_open_tray_menu "$CORE_ICON" >/dev/null || ql_fail "the tray menu did not open"
    sample_start dim-now 5000
    ql_menu_select 4
else
    registered_item() { awk '$1 == "registered" && $3 == "/StatusNotifierItem" { item = $2 } END { print item }' "$WATCHER_OUT" | grep .; }
    item=$(ql_wait_output 20 registered_item) || ql_fail "the program's item did not register"
    sample_start dim-now 5000
    _ql_as timeout 10 "$QL_PYTHON" "$CORE_FIXTURES/tray_sni_menu.py" click "$item" "Dim Now" ||
        ql_fail "the click on Dim Now was refused"
fi
sample_end
check "Dim Now" "$SAMPLES"

# ---- an input lights it; the idle dimming comes a full delay later and fades
sample_start idle 14000
input ql_wl_motion
wait_mid_fade "the input"
mkdir -p "$QL_ARTIFACTS"
if ! ql_wl_screenshot "$QL_SANDBOX/logs/mid-fade.png" ||
    ! mv -f "$QL_SANDBOX/logs/mid-fade.png" "$QL_ARTIFACTS/"; then
    ql_log "no screenshot of the fade"
fi
sample_end
check "idle dimming" "$SAMPLES" "$(input_ms)"

# ---- input in the middle of the fade, a pointer motion then a key: lit at once, and the next
# dimming a full delay after it. Each sampling begins just before its input and runs until the
# middle of the next fade. The readings before an input are cut off at a time the input had
# certainly not come yet, so that none of them can show its effect.
sample_start cancel-0 12500
input ql_wl_motion
what="the input that lit the idle dimming"
wait_mid_fade "$what"
prev_samples=$SAMPLES prev_sampler=$SAMPLER prev_input=$(input_ms)
n=0
for step in "a pointer motion:ql_wl_motion" "a key:ql_wl_key space"; do
    n=$(( n + 1 ))
    sample_start "cancel-$n" 14500
    # shellcheck disable=SC2086  # the input's words
    input ${step#*:}
    ql_process_stop "$prev_sampler" >/dev/null 2>&1 || true
    ql_log "${step%%:*}: sent at $(ms "$INPUT_SENT_US"), counted at $(input_ms)"
    check "after $what, up to ${step%%:*} in the fade" "$prev_samples" "$prev_input" "$(before_input_ms)"
    what="${step%%:*} in the fade"
    wait_mid_fade "$what"
    prev_samples=$SAMPLES prev_sampler=$SAMPLER prev_input=$(input_ms)
done
# The last one runs to the end of its fade.
sample_end
check "after $what" "$SAMPLES" "$prev_input"

# ---- a fade of 0: one step, as without a fade
core_stop_with TERM
core_write "$(core_user_ini)" '[NPrefs/app_ints]' '2=0'
# (On Wayland the desktop's user runs the program.)
if declare -F ql_wayland_own >/dev/null; then ql_wayland_own "$HOME"; fi
start_app
FADE_MS=0
sample_start no-fade 13500
input ql_wl_motion
sample_end
check "no fade" "$SAMPLES" "$(input_ms)"
core_no_assertions
core_no_toolkit_warnings
