#!/bin/bash
# The idle dimming as a user meets it, with a compositor, a window manager and
# a tray host: with a 10 s delay the overlay appears 10 to 11 s after the last
# input, covers the whole screen above every other window in black at the
# stored opacity, hides the pointer; a mouse move or a key press takes it away
# at once, and it comes back only after another full delay. It is
# shown the same way the second and third time, and the program still ends
# cleanly from a signal while the screen is dimmed.

source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"

# Time windows after the last input, in seconds: the X server's alarm fires
# at the delay itself; the upper bounds allow 1.5 s for a loaded machine.
DIM_LOW=10 DIM_HIGH=11.5 UNDIM_HIGH=2.6

ql_desktop_start --tray --wm --compositor
W=$QL_SCREEN_W H=$QL_SCREEN_H

# A window of another program, white on white, mapped before any dimming.
ql_spawn other xmessage -bg white -fg white -geometry 300x200+100+150 "another program"
other=$(ql_wait_window 20 '^xmessage$' --visible) || ql_fail "xmessage did not show"
read -r ox oy ow oh < <(ql_window_geometry "$other")
other_x=$(( ox + ow / 2 )) other_y=$(( oy + oh / 2 ))

# expect_dimmed OPACITY: the overlay is full screen, on top, black at OPACITY
# over the white desktop and over the other window, with a blank pointer.
expect_dimmed() {
    local grey=$(( 255 - $1 )) ov geo
    ov=$(core_overlay) || ql_fail "no overlay"
    geo=$(ql_window_geometry "$ov")
    [[ $geo == "0 0 $W $H" ]] || ql_fail "overlay geometry is $geo, expected 0 0 $W $H"
    ql_wait_until 3 ql_window_is_topmost "$ov" >/dev/null ||
        ql_fail "overlay is not on top: covered by $(ql_window_is_topmost "$ov")"
    local point
    for point in "$(( W / 2 )) $(( H - 20 ))" "5 5" "$(( W - 5 )) $(( H - 5 ))" "$other_x $other_y"; do
        # (The first one through the default fade of 2 s.)
        # shellcheck disable=SC2086  # "X Y"
        ql_wait_until 5 ql_pixel_near $point "$grey" 3 ||
            ql_fail "pixel at $point reads $(ql_pixel $point), expected about $grey"
    done
    ql_wait_until 3 ql_cursor_hidden || ql_fail "pointer visible over the overlay: $("$QL_XPROBE" cursor)"
}

expect_undimmed() {
    ql_wait_until 3 ql_pixel_near $(( W / 2 )) $(( H - 20 )) 255 0 ||
        ql_fail "screen still reads $(ql_pixel $(( W / 2 )) $(( H - 20 ))) after the overlay went"
    ql_wait_until 3 ! ql_cursor_hidden || ql_fail "pointer still blank after the overlay went"
}

# ---- first dimming, undimmed by a mouse move
core_write "$(core_user_ini)" '[NPrefs/app_ints]' '0=10' '1=200'
core_start
core_input move 600 400
core_expect_shown "$DIM_LOW" "$DIM_HIGH"
expect_dimmed 200

core_input move 620 420
core_expect_hidden "$UNDIM_HIGH"
expect_undimmed

# ---- again after a full delay (shown for the second time), undimmed by a key
core_expect_shown "$DIM_LOW" "$DIM_HIGH"
expect_dimmed 200
core_input key shift
core_expect_hidden "$UNDIM_HIGH"
expect_undimmed

# ---- and a third time; a signal ends the program while dimmed
core_expect_shown "$DIM_LOW" "$DIM_HIGH"
expect_dimmed 200
core_stop_with TERM
core_ini_sound "$(core_user_ini)"
core_ini_expect NPrefs/app_ints/0 10 NPrefs/app_ints/1 200
ql_wait_until 3 ql_pixel_near $(( W / 2 )) $(( H - 20 )) 255 0 || ql_fail "overlay outlived the program"

# ---- another stored opacity
core_write "$(core_user_ini)" '[NPrefs/app_ints]' '0=10' '1=150'
core_start
core_input move 600 400
core_expect_shown "$DIM_LOW" "$DIM_HIGH"
expect_dimmed 150
