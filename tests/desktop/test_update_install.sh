#!/bin/bash
# "Install update": the installer is downloaded under the progress dialog into the user's
# private folder (here a path with blanks), verified against the maker's key, started with no
# arguments, and the program ends without a tray icon, from the start-up check and from the
# tray. Cancel in the progress dialog returns quietly and removes the partial file. A tampered
# installer, an unsigned one, a missing one (404) and an unreachable site each give their
# message; the installer never runs, is never left behind, and the program keeps running.
# While the download runs, "Check for Update Now..." starts nothing more; a session end
# ends the program at once and removes the partial file.

# shellcheck disable=SC2119  # optional arguments left out on purpose
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"
source "$(dirname "$0")/fixtures/tray_lib.sh"
source "$(dirname "$0")/fixtures/update_lib.sh"

update_desktop
update_server_start

RUNDIR="$QL_SANDBOX/private run folder"
mkdir -m 0700 "$RUNDIR"
local_installer() { update_local_installer "$RUNDIR"; }
NOT_VERIFIED="The downloaded installation program could not be verified and was not started."
NOT_DOWNLOADED=$'Unable to download installation program!\n\nYou may try later.'

start() { XDG_RUNTIME_DIR=$RUNDIR ql_app_start; }
tray_start_here() {
    start
    TRAY_ICON=$(ql_wait_tray_icon 30 quietlight) || ql_fail "no tray icon"
}
no_tray_icon() { ! ql_tray_icon_window quietlight >/dev/null; }
check_now_offer() {
    tray_choose "$TRAY_UPDATE_NOW"
    update_expect_offer "Cancel|Go to website|Install update"
}

# expect_launched: the installer ran from the private folder with no arguments, and the
# program ended by itself (not by a signal) without a tray icon.
expect_launched() {
    ql_wait_until 30 update_installer_ran || ql_fail "the installer did not run"
    [[ $(sed -n 1p "$HOME/installer-ran") == "$RUNDIR"/QuietlightSetup-[0-9]*.run ]] ||
        ql_fail "the installer ran from $(sed -n 1p "$HOME/installer-ran")"
    [[ $(sed -n 2p "$HOME/installer-ran") == 0 ]] || ql_fail "the installer got arguments"
    local rc=0
    ql_app_wait_exit 20 || rc=$?
    (( rc != 124 )) || ql_fail "the program still runs after starting the installer"
    (( rc < 129 || rc > 192 )) || ql_fail "the program died of a signal (status $rc)"
    ql_assert no_tray_icon
    rm -f "$HOME/installer-ran"
}

# expect_refused BOX_TITLE TEXT: after "Install update", the error box says TEXT, and it is the
# only one (a refused installer is not then tried anyway); nothing ran, nothing is left in the
# private folder, the program still runs with its tray icon.
expect_refused() {
    update_box "$1" Error "$2"
    if ql_wait_until 3 ql_find_window "^$1\$" --visible >/dev/null; then
        ql_fail "a second '$1' box followed: $(timeout 20 "$QL_PYTHON" "$UPDATE_FIXTURES/ui_a11y.py" dialog "$(update_pid)" @alert | paste -sd' ')"
    fi
    ql_assert ql_app_running
    ql_assert ql_window_mapped "$TRAY_ICON"
    ql_assert test ! -e "$HOME/installer-ran"
    ! local_installer >/dev/null || ql_fail "an installer that was not started is left in the private folder"
}

# ---- from the start-up check: the installer runs, no tray icon ever shows
update_publish 1.0.1
update_ini 'auto_update=1'
start
update_expect_offer "Don't ask again|Later|Go to website|Install update"
update_press "$OFFER" "Install update"
expect_launched

# ---- from the tray
update_ini 'auto_update=0'
tray_start_here
check_now_offer
update_press "$OFFER" "Install update"
expect_launched

# ---- failures, the program running from the tray all along
tray_start_here
installer=$(update_installer)

printf 'tampered\n' >>"$installer"               # signed before this change
check_now_offer
update_press "$OFFER" "Install update"
expect_refused Error "$NOT_VERIFIED"

update_installer >/dev/null
update_document "<root><update version='1.0.1'><en>$NOTES_EN</en></update></root>"
sed -i "s|<en>.*</en>|<en><![CDATA[$NOTES_EN]]></en>|" "$UPDATE_SERVER/www/download/QuietlightUpdate.xml"
check_now_offer                                  # unsigned
update_press "$OFFER" "Install update"
expect_refused Error "$NOT_VERIFIED"

update_publish 1.0.1
rm -f "$installer"                               # 404: the error page is no signed installer
check_now_offer
update_press "$OFFER" "Install update"
expect_refused Error "$NOT_VERIFIED"

update_publish 1.0.1
check_now_offer
update_server_stop                               # the site goes away before the download
update_press "$OFFER" "Install update"
expect_refused Error "$NOT_DOWNLOADED"

# ---- Cancel during a slow download: back quietly, the partial file removed
installer=$(update_installer)
head -c $(( 8 << 20 )) /dev/zero | tr '\0' '#' | fold -w 79 >>"$installer"
update_publish 1.0.1
HTTPS_DOWNLOAD_RATE=256k update_server_start
check_now_offer
update_press "$OFFER" "Install update"
progress=$(update_wait_dialog Update)
ql_wait_until 10 test -s "$(local_installer)" || ql_fail "nothing arrived before Cancel"
ql_log "cancelling after $(stat -c %s "$(local_installer)") of $(stat -c %s "$installer") bytes"
update_press Update Cancel
ql_wait_until 10 tray_gone "$progress" || ql_fail "the progress dialog stayed after Cancel"
if ql_wait_until 2 ql_find_window '^Error$' --visible >/dev/null; then
    ql_fail "a message came after Cancel"
fi
ql_assert ql_app_running
! local_installer >/dev/null || ql_fail "the partial file is left after Cancel"
ql_assert test ! -e "$HOME/installer-ran"

# ---- a second request while the download runs starts nothing; a session end ends it all
requests=$(update_document_requests)
check_now_offer
update_press "$OFFER" "Install update"
update_wait_dialog Update >/dev/null
ql_wait_until 10 test -s "$(local_installer)" || ql_fail "the download did not start"
tray_choose "$TRAY_UPDATE_NOW"
if ql_wait_until 3 ql_find_window "^$OFFER\$" --visible >/dev/null; then
    ql_fail "a second offer came while the download ran"
fi
(( $(update_document_requests) == requests + 1 )) ||
    ql_fail "the update document was fetched again while the download ran"
ql_assert test -s "$(local_installer)"
ini_before=$(stat -c %i "$(tray_ini)")
update_term_promptly "during the download"
ql_assert update_ini_written_since "$ini_before"
! local_installer >/dev/null || ql_fail "the partial file is left after the session ended"
ql_assert test ! -e "$HOME/installer-ran"
core_no_assertions
