#!/bin/bash
# "Dim Now" from the tray menu shows the overlay until the next input, whether
# chosen from the keyboard or with the mouse: the release of the key or
# button that chose it does not count, a later pointer move does, at once
# rather than at the next once-a-second check. After automatic dimming, by
# contrast, input at once undims.

source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/tray_lib.sh"

"$QL_PYTHON" -c 'import Xlib, gi' 2>/dev/null || ql_skip "$QL_PYTHON lacks Xlib or gi"

ql_desktop_start --tray --wm
tray_start

# ---- from the keyboard: Down to the row, Return (whose release comes after
# the command ran)
tray_choose "$TRAY_DIM_NOW"
tray_expect_dim_kept 2.5
tray_expect_undim_by_input ql_pointer_move 200 300

# The Return's release during the grace leaves the wake-up at the first input
# armed: a later move undims well within the second that the once-a-second
# check could take. Four tries, since that check alone falls within the bound
# now and then.
for try in 1 2 3 4; do
    tray_choose "$TRAY_DIM_NOW"
    tray_expect_dim_kept 0.6
    ms=$(tray_undim_ms $(( 300 + 20 * try )) 300)
    ql_log "try $try: undimmed $ms ms after the input"
    (( ms < 300 )) || ql_fail "try $try: the overlay went $ms ms after the input"
done

# ---- with the mouse: a click on the row (activated on the button's release)
tray_open_menu
read -r x y < <(tray_row_centre "$(tray_menu_rows)" "$TRAY_DIM_NOW")
xdotool mousemove --sync "$x" "$y" click 1
ql_wait_until 5 _ql_no_popup_menu || ql_fail "the menu stayed open after the click"
tray_expect_dim_kept 2.5
tray_expect_undim_by_input ql_pointer_move 500 400
tray_term

# ---- automatic dimming after the idle delay (10 s, from the per-user file):
# a quick key press right after it undims.
tray_write_ini "[NPrefs/app_ints]" "0=10"
tray_start
ql_pointer_move 100 100
ql_wait_until 40 tray_overlay_mapped || ql_fail "no automatic dimming after 10 s idle"
tray_expect_undim_by_input xdotool key shift
tray_term
