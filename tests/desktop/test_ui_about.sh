#!/bin/bash
# The about box: name and version, the description of the language in force, copyright, the
# web link, the icon and the two developer lines; it ends by OK or Escape, and a click on the
# web link opens the site in the default browser and closes the box in one step. After a
# switch to French the next box is French, its copyright line and OK button included.

source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/tray_lib.sh"
source "$(dirname "$0")/fixtures/ui_lib.sh"

ui_need
ql_desktop_start --tray --wm
ui_a11y_start
ui_browser_recorder

# open_about TITLE: choose "About Quietlight"; the box titled TITLE has the focus (ABOUT).
open_about() {
    tray_choose "$TRAY_ABOUT"
    ABOUT=$(ui_dialog "$1") || ql_fail "no about box titled '$1'"
}

ui_start
open_about "About Quietlight"
ui_expect_dialog "About Quietlight" \
    "label	Quietlight 1.0.0 Beta" \
    "label	Copyright © 2026 The Quietlight Project" \
    "label	$UI_EN_DESCRIPTION" \
    "button	www.quietlight.org" \
    "image	64x64" \
    "toggle	Developers" \
    "label	The Quietlight Project\\nBuilt with wxWidgets\\n"
xdotool key Return
ql_wait_until 10 tray_gone "$ABOUT" || ql_fail "OK did not close the about box"
[[ $(ui_browser_count) == 0 ]] || ql_fail "the browser was started by OK"

# The web link: the browser gets the site and the box is gone, without OK.
open_about "About Quietlight"
ui_click_element "About Quietlight" button www.quietlight.org
ui_expect_browser 1 "https://www.quietlight.org/"
ql_wait_until 10 tray_gone "$ABOUT" || ql_fail "the about box stayed after its link was followed"
ql_assert ql_app_running

# After a switch to French, the next box is French.
ui_choose_language francais
open_about "À propos de Quietlight"
ui_expect_dialog "À propos de Quietlight" \
    "label	Quietlight 1.0.0 Beta" \
    "label	$UI_FR_DESCRIPTION" \
    "label	Copyright © 2026 Le projet Quietlight" \
    "toggle	Développeurs" \
    "label	Le projet Quietlight\\nRéalisé avec wxWidgets\\n" \
    "button	OK"
xdotool key Escape
ql_wait_until 10 tray_gone "$ABOUT" || ql_fail "Escape did not close the about box"
tray_term
[[ -z $(ui_app_errors) ]] || ql_fail "the program reported: $(ui_app_errors)"
