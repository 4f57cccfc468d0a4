#!/bin/bash
# GNOME on Wayland (headless gnome-shell, no layer-shell), beside the scenario every Wayland
# desktop runs (wayland_idle.sh): the program runs its overlay through XWayland and reads the
# idle time from Mutter's idle monitor, since XWayland sees only X programs' input. Input made
# through the compositor's seat, before the program starts, goes to a Wayland window; with a
# 10 s delay the screen dims 10 to 12.5 s after it, by an overlay window on the XWayland
# display. The overlay, an always-on-top full-screen X window, covers a focused full-screen
# Wayland window, and still does after that window leaves full screen and takes it again while
# the screen is dimmed; a screenshot of that is kept as stacking.png among the artifacts.

source "$(dirname "$0")/lib/gnome_harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"

# Seconds after the last input: the monitor's idle watch fires at the delay itself; the upper
# bounds allow more for a loaded machine, the program's start after the input and the
# screenshots' own time.
DIM_LOW=10 DIM_HIGH=12.5
GREY=55  # black at opacity 200 over white
# Away from the top bar and the notification banners.
POINTS=("640 400" "8 792" "1272 792" "1272 100")

# Another program's window, on the Wayland display: white, full screen, focused.
ql_wl_start

rgb() { ql_gnome_rgb "$1" "$2" || echo '?'; }
# screen_is R G B: every point reads that colour.
screen_is() {
    local p
    for p in "${POINTS[@]}"; do
        # shellcheck disable=SC2086  # "X Y"
        ql_gnome_rgb_near $p "$1" "$2" "$3" 3 || return 1
    done
}
# screen_not R G B: no point reads that colour.
screen_not() {
    local p
    for p in "${POINTS[@]}"; do
        # shellcheck disable=SC2086  # "X Y"
        ! ql_gnome_rgb_near $p "$1" "$2" "$3" 3 || return 1
    done
}
colours() {
    local p
    for p in "${POINTS[@]}"; do
        # shellcheck disable=SC2086  # "X Y"
        printf '(%s) %s; ' "$p" "$(rgb $p)"
    done
}
# The dimming has begun at the centre: darker than white by more than the reading's noise (the
# first steps of the fade).
centre_darkened() {
    local r
    read -r r _ < <(ql_gnome_rgb 640 400) && [[ $r =~ ^[0-9]+$ ]] && (( r <= 247 ))
}

ql_wait_until 10 screen_is 255 255 255 || ql_fail "the Wayland window does not fill the screen: $(colours)"

# A first start: no settings file of the user's; an all-users file gives only
# the delay, so the opacity is the default one.
core_write "$(core_global_ini)" '[NPrefs/app_ints]' '0=10'
[[ ! -e $(core_user_ini) ]] || ql_fail "a settings file exists before the first start"

# expect_idle_dimming: dimmed between the delay and its bound after the input just made, on
# every point, by the program's overlay window on the XWayland display.
T_INPUT=
expect_idle_dimming() {
    local t1 waited
    ql_wait_until "$DIM_HIGH" centre_darkened ||
        ql_fail "not dimmed ${DIM_HIGH} s after the last input: $(colours)"
    _ql_now; t1=$_QL_NOW
    waited=$(( (t1 - T_INPUT) / 1000 ))
    (( waited >= DIM_LOW * 1000 )) || ql_fail "dimmed after ${waited} ms, before the ${DIM_LOW} s delay"
    ql_log "dimmed ${waited} ms after the last input"
    # Once the fade (the default one, 2 s) is through.
    ql_wait_until 5 screen_is "$GREY" "$GREY" "$GREY" ||
        ql_fail "not every point is dimmed: $(colours)"
    core_overlay_shown || ql_fail "no overlay window mapped on the XWayland display"
}
input() {
    ql_wl_key space || ql_fail "the compositor did not count the key"
    _ql_now; T_INPUT=$_QL_NOW
}

# ---- the choice, and idle dimming timed from input the X server never sees
# (The input comes first: the shell has been idle since it started.)
input
ql_app_start
chosen() {
    grep -q -F "quietlight desktop: Wayland session (through XWayland); overlay: X11 windows; idle time: org.gnome.Mutter.IdleMonitor" "$QL_APP_ERR"
}
ql_wait_until 15 chosen || ql_fail "no line naming the backends: $(cat "$QL_APP_ERR")"
expect_idle_dimming

# ---- stacking: the Wayland window leaves full screen and takes it again under the overlay
kill -USR1 "$QL_GNOME_WINDOW_PID"
ql_wait_until 5 ql_gnome_window_said 2 windowed || ql_fail "the Wayland window did not leave full screen"
# The desktop shows beside the window now, dimmed; nothing reads white.
ql_wait_until 5 ! screen_is "$GREY" "$GREY" "$GREY" ||
    ql_fail "the window's change does not show: $(colours)"
screen_not 255 255 255 || ql_fail "something is not covered: $(colours)"
kill -USR2 "$QL_GNOME_WINDOW_PID"
ql_wait_until 5 ql_gnome_window_said 3 fullscreen || ql_fail "the Wayland window did not go full screen again"
ql_wait_until 5 screen_is "$GREY" "$GREY" "$GREY" ||
    ql_fail "the full-screen Wayland window came above the overlay: $(colours)"
mkdir -p "$QL_ARTIFACTS"
ql_wl_screenshot "$QL_ARTIFACTS/stacking.png" || ql_fail "no screenshot of the stacking"
ql_log "over the full-screen Wayland window: $(colours)(screenshot $QL_ARTIFACTS/stacking.png)"

core_stop_with TERM
core_no_assertions
core_no_toolkit_warnings
