#!/bin/bash
# A session end (SIGTERM) while the tray menu is open, or the error box of a
# prompt: the program writes the per-user file and ends promptly, as it does
# from the main loop, although both run event loops of their own inside the
# tray icon's and the frame's code.

source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/tray_lib.sh"

"$QL_PYTHON" -c 'import Xlib, gi' 2>/dev/null || ql_skip "$QL_PYTHON lacks Xlib or gi"

ql_desktop_start --tray --wm

for open in "the tray menu" "the delay prompt's error box"; do
    rm -f "$(tray_ini)"
    tray_start
    # A value set in this run, to find in the file.
    tray_choose "$TRAY_UPDATE_AT_STARTUP"
    case $open in
        "the tray menu") tray_open_menu ;;
        *)
            tray_choose "$TRAY_SET_DELAY"
            tray_dialog "Quietlight - Set Delay" >/dev/null || ql_fail "no delay prompt"
            xdotool key --delay 40 ctrl+a 9 Return
            tray_dialog Error >/dev/null || ql_fail "no error box" ;;
    esac
    kill -TERM "$QL_APP_PID"
    rc=0
    ql_app_wait_exit 10 || rc=$?
    (( rc == 0 )) || ql_fail "SIGTERM with $open: status $rc (124: still running)"
    tray_expect_ini NPrefs auto_update 1
done
