#!/bin/bash
# Idle dimming on a Wayland compositor with layer-shell (headless sway, two
# outputs): the program says which backends it chose; with a 10 s delay both
# outputs turn black at the stored opacity 10 to 11 s after the last input; a
# key and a pointer motion each take the overlay away at once; an output added
# or removed while dimmed is followed; SIGTERM while dimmed ends the program
# with its settings written and the outputs lit. There is no tray host: the
# program says so once, as a notification (a stand-in service on the bus) and
# on stderr, and the toolkit logs no warning (no X11 tray icon is attempted).

source "$(dirname "$0")/lib/sway_harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"

# Seconds after the last input: the check runs once a second; the upper bound
# allows 1.5 s more for a loaded machine and the screenshots' own time.
DIM_LOW=10 DIM_HIGH=12.5 UNDIM_HIGH=1.5
GREY=55  # black at opacity 200 over white

NO_TRAY="Quietlight is running and dims the screen as set. Its menu needs a system tray, and this desktop shows none."

"$QL_PYTHON" -c 'import dbus, gi' 2>/dev/null || ql_skip "$QL_PYTHON lacks dbus or gi"

ql_sway_start
_ql_need wtype
ql_spawn notifications "$QL_PYTHON" "$CORE_FIXTURES/tray_fake_notifications.py"
notes=$QL_SANDBOX/logs/notifications.out
ql_wait_until 15 grep -qx ready "$notes" || ql_fail "the notification stand-in did not start"
core_write "$(core_user_ini)" '[NPrefs/app_ints]' '0=10' '1=200'
ql_sway_own "$HOME"
ql_app_start

chosen() { grep -q -F "quietlight desktop: Wayland session (Wayland display); overlay: layer-shell surfaces; idle time: org_kde_kwin_idle" "$QL_APP_ERR"; }
ql_wait_until 15 chosen || ql_fail "no line naming the backends: $(cat "$QL_APP_ERR")"

# Points on each output, in output coordinates.
POINTS_1=("640 400" "5 5" "1275 795")
POINTS_2=("512 384" "1019 763")

# covered OUTPUT VALUE POINTS...: every point of OUTPUT reads VALUE.
covered() {
    local out=$1 value=$2 p; shift 2
    for p in "$@"; do
        # shellcheck disable=SC2086  # "X Y"
        ql_sway_grey_near "$out" $p "$value" 3 || return 1
    done
}
all_dimmed() { covered HEADLESS-1 "$GREY" "${POINTS_1[@]}" && covered HEADLESS-2 "$GREY" "${POINTS_2[@]}"; }
all_lit() { covered HEADLESS-1 255 "640 400" && covered HEADLESS-2 255 "512 384"; }
greys() { printf 'HEADLESS-1 %s, HEADLESS-2 %s' "$(ql_sway_grey HEADLESS-1 640 400)" "$(ql_sway_grey HEADLESS-2 512 384)"; }

# expect_idle_dimming: after input now, lit until the delay, dimmed within
# the bound after it, on both outputs.
expect_idle_dimming() {
    local t0 t1 waited
    _ql_now; t0=$_QL_NOW
    ql_wait_until "$DIM_HIGH" ql_sway_grey_near HEADLESS-1 640 400 "$GREY" 3 ||
        ql_fail "not dimmed ${DIM_HIGH} s after the last input: $(greys)"
    _ql_now; t1=$_QL_NOW
    waited=$(( (t1 - t0) / 1000 ))
    (( waited >= DIM_LOW * 1000 )) || ql_fail "dimmed after ${waited} ms, before the ${DIM_LOW} s delay"
    ql_log "dimmed ${waited} ms after the last input"
    ql_wait_until 2 all_dimmed || ql_fail "not every output is covered: $(greys)"
}

# ---- a key press undims at once
ql_sway_key space
expect_idle_dimming
ql_sway_key space
ql_wait_until "$UNDIM_HIGH" all_lit || ql_fail "a key did not undim: $(greys)"

# ---- so does a pointer motion; then another full delay
expect_idle_dimming
ql_sway_pointer_motion
ql_wait_until "$UNDIM_HIGH" all_lit || ql_fail "a pointer motion did not undim: $(greys)"
expect_idle_dimming

# ---- outputs come and go while dimmed
QL_SWAY_EXTRA_OUTPUT="HEADLESS-3 800 600 2304 0"
ql_swaymsg create_output
ql_swaymsg output HEADLESS-3 resolution 800x600 position 2304 0
ql_wait_until 5 covered HEADLESS-3 "$GREY" "400 300" "795 595" ||
    ql_fail "the added output is not covered: $(ql_sway_grey HEADLESS-3 400 300)"
ql_swaymsg output HEADLESS-2 disable
ql_wait_until 5 covered HEADLESS-3 "$GREY" "400 300" ||
    ql_fail "the outputs left are not covered after one was removed"
covered HEADLESS-1 "$GREY" "${POINTS_1[@]}" || ql_fail "HEADLESS-1 lost its overlay"
ql_swaymsg output HEADLESS-2 enable
ql_wait_until 5 all_dimmed || ql_fail "the output back is not covered: $(greys)"

# ---- SIGTERM while dimmed
core_stop_with TERM
core_ini_sound "$(core_user_ini)"
core_ini_expect NPrefs/app_ints/0 10 NPrefs/app_ints/1 200
ql_wait_until 3 all_lit || ql_fail "the overlay outlived the program: $(greys)"
core_no_assertions
core_no_toolkit_warnings

# ---- no tray: said once, long before now (two idle dimmings took over 20 s)
grep -q '^Quietlight tray: none ' "$QL_APP_ERR" || ql_fail "stderr does not say there is no tray"
[[ $(grep -c '^notify' "$notes") == 1 ]] || ql_fail "not one no-tray notification: $(cat "$notes")"
line=$(grep '^notify' "$notes")
[[ $line == $'notify\tQuietlight\tQuietlight\t'"$NO_TRAY" ]] || ql_fail "unexpected notification: $line"
[[ $(grep -cxF "$NO_TRAY" "$QL_APP_ERR") == 1 ]] || ql_fail "the no-tray notice is not on stderr once"
