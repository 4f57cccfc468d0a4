#!/bin/bash
# Pausing dimming from the tray menu, in the X11 tray and over dbusmenu: the
# "Pause Dimming" submenu after "Dim Now" pauses for 30 minutes, an hour or
# until a restart; while paused no idle dimming happens ("Dim Now" still
# dims), the submenu offers "Resume Dimming" first, and the tooltip says until
# when. Screenshots of the menu with its submenu open, in English and French,
# are kept in the artifacts.

source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"
source "$(dirname "$0")/fixtures/tray_lib.sh"

"$QL_PYTHON" -c 'import Xlib, gi, dbus' 2>/dev/null || ql_skip "$QL_PYTHON lacks Xlib, gi or dbus"

DELAY=10

# pause_row N: open the menu, go into "Pause Dimming", choose its Nth row.
pause_row() {
    local keys=() i
    tray_open_menu
    for (( i = 0; i < TRAY_PAUSE; i++ )); do keys+=(Down); done
    keys+=(Right)
    for (( i = 1; i < $1; i++ )); do keys+=(Down); done
    xdotool key --delay 80 "${keys[@]}" Return
    ql_wait_until 5 _ql_no_popup_menu || ql_fail "the menu stayed open after choosing pause row $1"
}

# screenshot_submenu NAME: the menu with the pause submenu open, kept as NAME.png.
screenshot_submenu() {
    local keys=() i
    tray_open_menu
    for (( i = 0; i < TRAY_PAUSE; i++ )); do keys+=(Down); done
    xdotool key --delay 80 "${keys[@]}" Right
    ql_wait_until 5 test "$(ql_popup_menus | wc -l)" -ge 2 || ql_fail "the pause submenu did not open"
    sleep 0.3   # drawn (a screenshot only, no assertion on it)
    ql_screenshot "$QL_ARTIFACTS/$1.png" || ql_log "no screenshot $1"
    tray_close_menus
}

ql_desktop_start --tray --wm
mkdir -p "$QL_ARTIFACTS"
tray_write_ini "[NPrefs/app_ints]" "0=$DELAY"
tray_start

# ---- X11 tray: Pause for 30 Minutes: no idle dimming; Dim Now still dims
screenshot_submenu pause-submenu-en
pause_row 1
core_input move 300 300
core_expect_not_shown_for $(( DELAY + 5 ))
tray_choose "$TRAY_DIM_NOW"
tray_expect_dim_kept 0.6
tray_expect_undim_by_input core_input move 310 300
# ---- Resume Dimming, first in the submenu while paused: dims one delay later
screenshot_submenu pause-submenu-paused-en
pause_row 1
core_input move 320 300
core_expect_shown $(( DELAY - 1 )) $(( DELAY + 5 ))
tray_expect_undim_by_input core_input move 330 300
# ---- Pause until Quietlight Restarts (the third row), and Pause for 1 Hour
# (the second); a restart is never paused
pause_row 3
core_input move 340 300
core_expect_not_shown_for $(( DELAY + 3 ))
pause_row 1   # Resume
pause_row 3   # paused (the rows without Resume again)
tray_term
tray_start
core_input move 350 300
core_expect_shown $(( DELAY - 1 )) $(( DELAY + 5 ))
tray_expect_undim_by_input core_input move 360 300
tray_term

# ---- French: the same submenu, its texts French
tray_write_ini "[NPrefs]" "lang_affichage=79" "[NPrefs/app_ints]" "0=$DELAY"
tray_start
screenshot_submenu pause-submenu-fr
pause_row 2
screenshot_submenu pause-submenu-paused-fr
tray_term

# ---- over dbusmenu (a StatusNotifierWatcher on the bus): the same rows, the
# tooltip says until when
sni() { timeout 10 "$QL_PYTHON" "$TRAY_FIXTURES/tray_sni_menu.py" "$@"; }
ql_spawn watcher "$QL_PYTHON" "$TRAY_FIXTURES/tray_sni_watcher.py"
ql_wait_until 15 grep -qx ready "$QL_SANDBOX/logs/watcher.out" || ql_fail "the stand-in watcher did not start"
tray_write_ini "[NPrefs/app_ints]" "0=$DELAY"
ql_app_start
registered_item() { awk '$1 == "registered" && $3 == "/StatusNotifierItem" { print $2; exit }' "$QL_SANDBOX/logs/watcher.out" | grep .; }
ITEM=$(ql_wait_output 20 registered_item) || ql_fail "no item registered"
tooltip() { sni item "$ITEM" /StatusNotifierItem | sed -n 's/^tooltip //p'; }
tooltip_is() { [[ $(tooltip) == "$1" ]]; }
layout_has() { sni layout "$ITEM" | grep -qxF -- "$1"; }

ql_wait_until 10 layout_has "  Pause for 1 Hour" || ql_fail "no pause rows: $(sni layout "$ITEM")"
! layout_has "  Resume Dimming" || ql_fail "Resume Dimming offered while not paused"
sni click "$ITEM" "Pause for 1 Hour" || ql_fail "the click on Pause for 1 Hour was refused"
# The end as this machine's clock says, a minute either way for the moment of the click.
ends=()
for m in 59 60 61; do ends+=("Quietlight - Dimming paused until $(LC_ALL=C date -d "+$m min" +%H:%M)"); done
paused_tooltip() { local t; t=$(tooltip); [[ $t == "${ends[0]}" || $t == "${ends[1]}" || $t == "${ends[2]}" ]]; }
ql_wait_until 5 paused_tooltip || ql_fail "the tooltip says '$(tooltip)', expected '${ends[1]}'"
ql_wait_until 5 layout_has "  Resume Dimming" || ql_fail "no Resume Dimming while paused"
core_input move 370 300
core_expect_not_shown_for $(( DELAY + 3 ))
sni click "$ITEM" "Dim Now" || ql_fail "the click on Dim Now was refused"
tray_expect_dim_kept 0.6
tray_expect_undim_by_input core_input move 380 300
sni click "$ITEM" "Resume Dimming" || ql_fail "the click on Resume Dimming was refused"
ql_wait_until 5 tooltip_is "Quietlight - Right Click for Options" || ql_fail "the tooltip after Resume: '$(tooltip)'"
ql_wait_until 5 ! layout_has "  Resume Dimming" || ql_fail "Resume Dimming still offered"
sni click "$ITEM" "Pause until Quietlight Restarts" || ql_fail "the click was refused"
ql_wait_until 5 tooltip_is "Quietlight - Dimming paused until Quietlight restarts" ||
    ql_fail "the tooltip says '$(tooltip)'"
tray_term
