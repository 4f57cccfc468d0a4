#!/bin/bash
# With two monitors of different sizes, the dimming covers each of them at the
# opacity in force, at "Dim Now" and after the delay alike, and goes from both
# at the first input. The program starts as a new user's does, with no
# settings file of its own (an all-users file gives only the 10 s delay, so
# the opacity is the default one); a screenshot of its first "Dim Now" is kept
# as first-dim-now.png among the artifacts, and at its end the file it writes
# holds the opacity in force (the delay stays the all-users file's). Monitors
# plugged in or out with xrandr while the program runs are followed: unplugged
# while lit, the next dimming covers only the one left; plugged in while
# dimmed, the new monitor is dimmed too; unplugged while dimmed, its overlay
# goes; at a new size and offset, the next dimming covers it there. Changes
# that leave the screen's size as it was are followed too: a monitor resized,
# one unplugged and one plugged in within the screen. Runs on Xorg's dummy
# driver (Xvfb shows GTK a single monitor), under openbox.

QL_SCREEN=2304x800x24
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"

GREY=$(( 255 - 200 ))

core_start_on_two_monitors

# overlay_areas: "X Y W H" of each shown overlay, sorted.
overlay_areas() {
    local w
    for w in $(core_overlay); do ql_window_geometry "$w"; done | sort
}

# expect_covered AREA...: the shown overlays cover exactly these areas
# ("X Y W H"), each reading dimmed in its middle and near its far corner.
expect_covered() {
    local want got area x y w h
    want=$(printf '%s\n' "$@" | sort)
    ql_wait_until 3 eval '[[ $(overlay_areas) == "$want" ]]' ||
        ql_fail "overlays cover [$(overlay_areas | paste -sd,)], expected [$(paste -sd, <<<"$want")]"
    for area in "$@"; do
        read -r x y w h <<<"$area"
        for point in "$(( x + w / 2 )) $(( y + h / 2 ))" "$(( x + w - 5 )) $(( y + h - 5 ))"; do
            # shellcheck disable=SC2086  # "X Y"
            # (Through the default fade of 2 s.)
            ql_wait_until 5 ql_pixel_near $point "$GREY" 3 ||
                ql_fail "pixel at $point reads $(ql_pixel $point), expected about $GREY"
        done
    done
}

# expect_lit X Y: the screen at X,Y reads white.
expect_lit() {
    ql_wait_until 3 ql_pixel_near "$1" "$2" 255 0 || ql_fail "pixel at $1,$2 reads $(ql_pixel "$1" "$2") after the overlay went"
}

LEFT="0 0 1280 800" RIGHT="1280 0 1024 768"
X=400
next_input() { X=$(( X + 20 )); core_input move "$X" 400; }

# ---- "Dim Now" from the tray menu (the fourth row from the top), the first
# thing a new user tries, covers both
ql_open_tray_menu "$CORE_ICON" >/dev/null || ql_fail "the tray menu did not open"
ql_menu_select 4
ql_wait_until 3 core_overlay_shown || ql_fail "no overlay after Dim Now"
expect_covered "$LEFT" "$RIGHT"
mkdir -p "$QL_ARTIFACTS"
ql_screenshot "$QL_ARTIFACTS/first-dim-now.png" || ql_log "no screenshot of the first Dim Now"
# Input in the first 400 ms after "Dim Now" belongs to the command (the menu key's
# release) and is ignored; under load the overlay can be seen well within them.
if ql_wait_until 0.6 ! core_overlay_shown; then
    ql_fail "the overlay went away without any input after Dim Now"
fi
next_input
core_expect_hidden 2.6

# ---- then both monitors dimmed after the delay, both lit at the first input
next_input
core_expect_shown 10 12.5
expect_covered "$LEFT" "$RIGHT"
next_input
core_expect_hidden 2.6
expect_lit 640 400
expect_lit 1792 384

# ---- unplugged while lit: the next dimming covers the one left
ql_monitor DUMMY1 off
next_input
core_expect_shown 10 12.5
expect_covered "$LEFT"

# ---- plugged in while dimmed (at another size and offset): dimmed at once
ql_monitor DUMMY1 800x600+1280+100
expect_covered "$LEFT" "1280 100 800 600"

# ---- unplugged while dimmed: its overlay goes, the other stays
ql_monitor DUMMY1 off
expect_covered "$LEFT"
next_input
core_expect_hidden 2.6
expect_lit 640 400

# ---- plugged back: the next dimming covers both again
ql_monitor DUMMY1 1024x768+1280+0
next_input
core_expect_shown 10 12.5
expect_covered "$LEFT" "$RIGHT"

# ---- moved and resized while dimmed: its overlay follows
ql_monitor DUMMY1 800x600+1280+200
expect_covered "$LEFT" "1280 200 800 600"

# ---- within the screen's bounds, its size unchanged, while dimmed: a monitor
# resized, one plugged in and one unplugged are each followed
ql_monitor DUMMY1 1024x768+1280+0
expect_covered "$LEFT" "$RIGHT"
# (DUMMY0 keeps the screen's bottom edge, DUMMY1 its right one.)
ql_monitor DUMMY0 640x480+0+320 --within
expect_covered "0 320 640 480" "$RIGHT"
ql_monitor DUMMY2 640x480+640+0 --within
expect_covered "0 320 640 480" "$RIGHT" "640 0 640 480"
ql_monitor DUMMY2 off --within
expect_covered "0 320 640 480" "$RIGHT"

# ---- and the program still ends cleanly, taking every overlay with it
core_stop_with TERM
ql_wait_until 3 ! core_overlay_shown || ql_fail "an overlay outlived the program"
core_ini_sound "$(core_user_ini)"
# The delay, equal to the all-users value, is left to that file.
core_ini_expect NPrefs/app_ints/1 200
core_ini_absent NPrefs/app_ints/0
core_no_assertions
