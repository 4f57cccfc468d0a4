#!/bin/bash
# Nothing stays lit above the dimming on X11, on both monitors, after the idle delay and at
# --dim-now alike: not a focused full-screen window of another program (which a window
# manager that follows the EWMH layers stacks above "always on top" windows), not the
# program's own value prompt, nor its error box. The first input lights everything at once,
# and the focus stays where it was. The tray menu, open when the screen dims, stays above the
# overlay and is still used from the keyboard. Runs on Xorg's dummy driver (two monitors),
# under openbox with a compositor; screenshots of the dimmed screen with the full-screen
# window and with the error box are kept as fullscreen.png and prompt.png among the
# artifacts.

QL_SCREEN=2304x800x24
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"
source "$(dirname "$0")/fixtures/tray_lib.sh"

"$QL_PYTHON" -c 'import gi' 2>/dev/null || ql_skip "$QL_PYTHON lacks gi"

GREY=$(( 255 - 200 ))
# The middle of each monitor.
MONITORS=("640 400" "1792 384")

core_start_on_two_monitors
TRAY_ICON=$CORE_ICON

readings() {
    local p
    # shellcheck disable=SC2086  # "X Y"
    for p; do printf '(%s) %s; ' "$p" "$(ql_pixel $p)"; done
}
# all_within LOW HIGH POINT...: every point reads a grey from LOW to HIGH.
all_within() {
    local low=$1 high=$2 p v; shift 2
    for p; do
        # shellcheck disable=SC2086  # "X Y"
        v=$(ql_pixel $p) && (( v >= low && v <= high )) || return 1
    done
}
# expect_dimmed WHAT POINT...: the overlay is shown and each point, lit before, reads the
# dimmed grey or darker (through the fade).
expect_dimmed() {
    local what=$1; shift
    ql_wait_until 5 all_within 0 $(( GREY + 4 )) "$@" ||
        ql_fail "$what: not everything is dimmed: $(readings "$@")"
}
# expect_lit WHAT POINT...: every point reads bright again (the points are chosen on white or
# on a dialog's light background).
expect_lit() {
    local what=$1; shift
    ql_wait_until 3 all_within 200 255 "$@" || ql_fail "$what: not lit: $(readings "$@")"
}

X=300
next_input() { X=$(( X + 20 )); core_input move "$X" 700; }

# idle_dimming WHAT POINT...: the idle dimming darkens every point; an input lights them.
idle_dimming() {
    local what=$1; shift
    next_input
    core_expect_shown 10 12.5
    expect_dimmed "$what, idle dimming" "$@"
    next_input
    core_expect_hidden 2.6
    expect_lit "$what, after an input" "$@"
}

# dim_now WHAT POINT...: --dim-now darkens every point; an input lights them.
dim_now() {
    local what=$1; shift
    "$QL_APP" --dim-now || ql_fail "$what: --dim-now failed"
    ql_wait_until 3 core_overlay_shown || ql_fail "$what: no overlay after --dim-now"
    expect_dimmed "$what, --dim-now" "$@"
    # (Input in the first 400 ms after it belongs to the command.)
    sleep 0.5
    next_input
    core_expect_hidden 2.6
    expect_lit "$what, after an input" "$@"
}

# focused_is WIN
focused_is() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]]; }

# ---- a focused full-screen window on the first monitor
ql_spawn video "$QL_PYTHON" "$CORE_FIXTURES/gnome_fill_window.py" Video 255 255 255
ql_wait_until 10 grep -qx fullscreen "$QL_SANDBOX/logs/video.out" ||
    ql_fail "the other program's window did not go full screen"
video=$(ql_wait_window 10 '^Video$' --visible) || ql_fail "no full-screen window"
[[ $(ql_window_geometry "$video") == "0 0 1280 800" ]] ||
    ql_fail "the full-screen window is at $(ql_window_geometry "$video"), not on the first monitor"
ql_wait_until 5 focused_is "$video" || ql_fail "the full-screen window does not have the focus"
POINTS=("${MONITORS[@]}" "8 792" "1272 8")
expect_lit "the full-screen window" "${POINTS[@]}"
next_input
core_expect_shown 10 12.5
expect_dimmed "over the full-screen window, idle dimming" "${POINTS[@]}"
mkdir -p "$QL_ARTIFACTS"
ql_screenshot "$QL_ARTIFACTS/fullscreen.png" || ql_log "no screenshot of the full-screen window"
next_input
core_expect_hidden 2.6
expect_lit "the full-screen window, after an input" "${POINTS[@]}"
dim_now "over the full-screen window" "${POINTS[@]}"
ql_assert focused_is "$video"
# (It covers the tray.)
ql_process_stop video || true

# ---- the tray menu, open when the screen dims, stays above it and is used from the keyboard
# (its keys light the screen, and Dim Now dims it again)
tray_open_menu
"$QL_APP" --dim-now || ql_fail "--dim-now failed with the menu open"
ql_wait_until 3 core_overlay_shown || ql_fail "no overlay after --dim-now with the menu open"
expect_dimmed "the menu open" "${MONITORS[@]}"
ql_wait_until 3 ql_window_is_topmost "$TRAY_MENU" --all >/dev/null ||
    ql_fail "the tray menu is under the overlay: $(ql_window_is_topmost "$TRAY_MENU" --all)"
sleep 0.5
ql_menu_select "$TRAY_DIM_NOW" || ql_fail "the tray menu could not be used over the dimmed screen"
ql_wait_until 3 core_overlay_shown || ql_fail "Dim Now from the menu over the dimmed screen did not dim"
expect_dimmed "Dim Now from the menu over the dimmed screen" "${MONITORS[@]}"
sleep 0.5
next_input
core_expect_hidden 2.6

# ---- the program's own value prompt, then its error box over it
# dialog_points WIN: "X Y" near two corners of the window, on its light background.
dialog_points() {
    local x y w h
    read -r x y w h < <(ql_window_geometry "$1")
    printf '%s\n' "$(( x + 4 )) $(( y + h - 4 ))" "$(( x + w - 4 )) $(( y + 4 ))"
}
tray_choose "$TRAY_SET_DELAY"
prompt=$(tray_dialog "Quietlight - Set Delay") || ql_fail "no Set Delay prompt"
mapfile -t POINTS < <(dialog_points "$prompt")
POINTS+=("${MONITORS[@]}")
expect_lit "the prompt" "${POINTS[@]}"
idle_dimming "over the prompt" "${POINTS[@]}"
dim_now "over the prompt" "${POINTS[@]}"
ql_assert _tray_mapped_focused "$prompt"

xdotool key --delay 40 ctrl+a BackSpace 5 Return
box=$(tray_dialog Error) || ql_fail "no error box for a delay of 5"
mapfile -t POINTS < <(dialog_points "$box")
POINTS+=("${MONITORS[@]}")
expect_lit "the error box" "${POINTS[@]}"
next_input
core_expect_shown 10 12.5
expect_dimmed "over the error box, idle dimming" "${POINTS[@]}"
ql_screenshot "$QL_ARTIFACTS/prompt.png" || ql_log "no screenshot of the error box"
next_input
core_expect_hidden 2.6
expect_lit "the error box, after an input" "${POINTS[@]}"
dim_now "over the error box" "${POINTS[@]}"
ql_assert _tray_mapped_focused "$box"

tray_term
core_no_assertions
