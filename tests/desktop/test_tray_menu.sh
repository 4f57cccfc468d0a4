#!/bin/bash
# The tray menu: a right click opens it with its rows in order (each row,
# reached from the keyboard, does its own thing), its check marks follow the
# state at every opening, "Check for Update at Startup" toggles the stored
# value at once, and "Quit" ends the program with the per-user file written.

source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/tray_lib.sh"

"$QL_PYTHON" -c 'import Xlib, gi' 2>/dev/null || ql_skip "$QL_PYTHON lacks Xlib or gi"

# Titles of the mapped windows the window manager manages, but for the panel.
# (Override-redirect ones, such as the icon's tooltip, come and go.)
app_windows() {
    ql_window_stack | awk '$7 == "managed" && $8 != "DOCK" {
        t = $9; for (i = 10; i <= NF; i++) t = t " " $i; print t }'
}

expect_kinds() {
    local want=$1 got
    got=$(tray_menu_kinds "${2:-$TRAY_MENU}") || ql_fail "cannot read the menu"
    [[ $got == "$want" ]] || ql_fail "menu rows read '$got', expected '$want'"
}

# Rows: title, Set Delay, Set Opacity, Dim Now, Pause Dimming | Start
# Automatically, Check for Update at Startup, Check for Update Now..., Language |
# Help, About, Quit.
rows() { printf 'text text text text text %s %s text text text text text' "$1" "$2"; }

ql_desktop_start --tray --wm
autostart=$XDG_CONFIG_HOME/autostart/Quietlight.desktop

# ---- a fresh account: twelve rows, the two check boxes where they belong, empty
tray_start
tray_open_menu
expect_kinds "$(rows unchecked unchecked)"
tray_close_menus

# ---- each row in turn. The row that does nothing (the title) comes first:
# whatever it opened would be there when the About box shows, since the next
# command waits for theirs. "Help" opens the help frame, closed again from the
# window manager. "Check for Update Now..." asks the update site:
# test_update_check_now.sh drives it against a site of its own.
tray_choose "$TRAY_TITLE"
tray_choose "$TRAY_HELP"
help=$(ql_wait_window 15 '^Quietlight Help$' --visible) || ql_fail "Help opened no help frame"
timeout 10 xdotool windowactivate --sync "$help" key alt+F4
ql_wait_until 10 tray_gone "$help" || ql_fail "the help frame did not close"
tray_choose "$TRAY_ABOUT"
about=$(tray_dialog "About Quietlight") || ql_fail "no About box"
windows=$(app_windows)
[[ $windows == "About Quietlight" ]] || ql_fail "windows besides the About box: $windows"
xdotool key Escape
ql_wait_until 10 tray_gone "$about" || ql_fail "the About box did not close"

for item in "$TRAY_SET_DELAY:Quietlight - Set Delay" "$TRAY_SET_OPACITY:Quietlight - Set Opacity"; do
    tray_choose "${item%%:*}"
    prompt=$(tray_dialog "${item#*:}") || ql_fail "row ${item%%:*} did not open '${item#*:}'"
    xdotool key Escape
    ql_wait_until 10 tray_gone "$prompt" || ql_fail "'${item#*:}' did not close"
done

tray_choose "$TRAY_DIM_NOW"
tray_expect_dim_kept 1
tray_expect_undim_by_input ql_pointer_move 300 400

ql_assert test ! -e "$autostart"
tray_choose "$TRAY_AUTOSTART"
ql_wait_until 5 test -f "$autostart" || ql_fail "Start Automatically wrote no entry"
tray_choose "$TRAY_UPDATE_AT_STARTUP"

# Both marks now, and the languages in their submenu (opened by pointing at
# "Language", so that none of its rows is highlighted): English, the
# language under LANG=C, checked.
tray_open_menu
rows=$(tray_menu_rows)
kinds=$(tray_kinds_of "$rows")
[[ $kinds == "$(rows checked checked)" ]] || ql_fail "menu rows read '$kinds' after choosing both"
read -r x y < <(tray_row_centre "$rows" "$TRAY_LANGUAGE")
xdotool mousemove "$x" "$y"
submenu() { ql_popup_menus | grep -vx "$TRAY_MENU"; }
sub=$(ql_wait_output 10 submenu) || ql_fail "the Language submenu did not open"
expect_kinds "checked unchecked" "$sub"
tray_close_menus

tray_choose "$TRAY_QUIT"
rc=0
ql_app_wait_exit 15 || rc=$?
(( rc == 0 )) || ql_fail "Quit: the program ended with status $rc (124: still running)"
tray_expect_ini NPrefs auto_update 1

# ---- the marks follow the state: both from the start (file and entry), and
# an entry removed by another program shows at the next opening.
tray_start
tray_open_menu
expect_kinds "$(rows checked checked)"
tray_close_menus
rm "$autostart"
tray_open_menu
expect_kinds "$(rows unchecked checked)"
tray_close_menus

# "Check for Update at Startup" is stored at once: a session end right after
# choosing it keeps the new value.
tray_choose "$TRAY_UPDATE_AT_STARTUP"
tray_term
tray_expect_ini NPrefs auto_update 0
