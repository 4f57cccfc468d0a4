#!/bin/bash
# Idle dimming on sway (headless, two outputs), beside the scenario every Wayland desktop
# runs (wayland_idle.sh): from the user's own settings file, with a 10 s delay both outputs
# turn black at the stored opacity 10 to 12.5 s after the last input; an output added or
# removed while dimmed is followed; SIGTERM while dimmed ends the program with the user's
# settings written back and the outputs lit. There is no tray host: the program says so once,
# as a notification (a stand-in service on the bus) and on stderr, and the toolkit logs no
# warning (no X11 tray icon is attempted).

source "$(dirname "$0")/lib/sway_harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"
source "$(dirname "$0")/fixtures/wayland_lib.sh"

# Seconds after the last input: the idle notification comes at the delay itself; the upper bound
# allows 2.5 s for a loaded machine and the screenshots' own time.
DIM_LOW=10 DIM_HIGH=12.5

NO_TRAY="Quietlight is running and dims the screen as set. Its menu needs a system tray, and this desktop shows none."

"$QL_PYTHON" -c 'import dbus, gi' 2>/dev/null || ql_skip "$QL_PYTHON lacks dbus or gi"

ql_wl_start
ql_spawn notifications "$QL_PYTHON" "$CORE_FIXTURES/tray_fake_notifications.py"
notes=$QL_SANDBOX/logs/notifications.out
ql_wait_until 15 grep -qx ready "$notes" || ql_fail "the notification stand-in did not start"
core_write "$(core_user_ini)" '[NPrefs/app_ints]' '0=10' '1=200'
ql_wayland_own "$HOME"
ql_app_start

chosen() { grep -q -F "quietlight desktop: Wayland session (Wayland display); overlay: layer-shell surfaces; idle time: org_kde_kwin_idle" "$QL_APP_ERR"; }
ql_wait_until 15 chosen || ql_fail "no line naming the backends: $(cat "$QL_APP_ERR")"

# Points on each output, in output coordinates.
POINTS_1=("HEADLESS-1 640 400" "HEADLESS-1 5 5" "HEADLESS-1 1275 795")
POINTS_2=("HEADLESS-2 512 384" "HEADLESS-2 1019 763")
LIT=("HEADLESS-1 640 400" "HEADLESS-2 512 384")

dimmed() { ql_wayland_covered "$WAYLAND_DIMMED" 3 "$@"; }
all_dimmed() { dimmed "${POINTS_1[@]}" "${POINTS_2[@]}"; }
all_lit() { ql_wayland_covered "$WAYLAND_LIT" 3 "${LIT[@]}"; }
greys() { wayland_greys "${LIT[@]}"; }

# expect_idle_dimming: after input now, lit until the delay, dimmed within
# the bound after it, on both outputs.
expect_idle_dimming() {
    wayland_expect_idle_dimming "$DIM_LOW" "$DIM_HIGH" "${POINTS_1[0]}" "${POINTS_1[@]}" "${POINTS_2[@]}"
}

# ---- idle dimming at the stored opacity
wayland_input ql_wl_key space
expect_idle_dimming

# ---- outputs come and go while dimmed
QL_SWAY_EXTRA_OUTPUT="HEADLESS-3 800 600 2304 0"
ql_swaymsg create_output
ql_swaymsg output HEADLESS-3 resolution 800x600 position 2304 0
ql_wait_until 5 dimmed "HEADLESS-3 400 300" "HEADLESS-3 795 595" ||
    ql_fail "the added output is not covered: $(ql_sway_grey HEADLESS-3 400 300)"
ql_swaymsg output HEADLESS-2 disable
ql_wait_until 5 dimmed "HEADLESS-3 400 300" ||
    ql_fail "the outputs left are not covered after one was removed"
dimmed "${POINTS_1[@]}" || ql_fail "HEADLESS-1 lost its overlay"
ql_swaymsg output HEADLESS-2 enable
ql_wait_until 5 all_dimmed || ql_fail "the output back is not covered: $(greys)"

# ---- SIGTERM while dimmed
core_stop_with TERM
core_ini_sound "$(core_user_ini)"
core_ini_expect NPrefs/app_ints/0 10 NPrefs/app_ints/1 200
ql_wait_until 3 all_lit || ql_fail "the overlay outlived the program: $(greys)"
core_no_assertions
core_no_toolkit_warnings

# ---- no tray: said once, long before now (an idle dimming took over 10 s, the grace is 8 s)
grep -q '^Quietlight tray: none ' "$QL_APP_ERR" || ql_fail "stderr does not say there is no tray"
[[ $(grep -c '^notify' "$notes") == 1 ]] || ql_fail "not one no-tray notification: $(cat "$notes")"
line=$(grep '^notify' "$notes")
[[ $line == $'notify\tQuietlight\tQuietlight\t'"$NO_TRAY" ]] || ql_fail "unexpected notification: $line"
[[ $(grep -cxF "$NO_TRAY" "$QL_APP_ERR") == 1 ]] || ql_fail "the no-tray notice is not on stderr once"
