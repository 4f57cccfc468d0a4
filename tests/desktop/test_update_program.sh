#!/bin/bash
# The update runs in a program of its own, which the program starts and watches. Killed during
# a download, it leaves the program running with its tray icon, one line on stderr, and nothing
# in the private folder (the program removes what it could not). A session end during the
# start-up check ends both programs within a second, the settings written and nothing left in
# the private folder.

# shellcheck disable=SC2119  # optional arguments left out on purpose
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"
source "$(dirname "$0")/fixtures/tray_lib.sh"
source "$(dirname "$0")/fixtures/update_lib.sh"

update_desktop
# A download slow enough to be under way for a while.
installer=$(update_installer)
head -c $(( 8 << 20 )) /dev/zero | tr '\0' '#' | fold -w 79 >>"$installer"
update_publish 1.0.1
HTTPS_DOWNLOAD_RATE=256k update_server_start

RUNDIR=$QL_SANDBOX/private
mkdir -m 0700 "$RUNDIR"
gone() { ! kill -0 "$1" 2>/dev/null; }
private_folder_empty() { [[ -z $(find "$RUNDIR" -maxdepth 1 -name 'Quietlight*' -print -quit) ]]; }

# ---- the update program killed during the download
update_ini 'auto_update=0'
XDG_RUNTIME_DIR=$RUNDIR tray_start
tray_choose "$TRAY_UPDATE_NOW"
update_wait_dialog "$OFFER" >/dev/null
update_press "$OFFER" "Install update"
update_wait_dialog "Update" >/dev/null
ql_wait_until 20 test -s "$(update_local_installer "$RUNDIR")" || ql_fail "the download did not start"
pid=$(update_pid) || ql_fail "no update program during the download"
kill -KILL "$pid"
ql_wait_until 10 gone "$pid" || ql_fail "the update program outlived SIGKILL"
ql_wait_until 10 private_folder_empty ||
    ql_fail "left in the private folder: $(ls -A "$RUNDIR")"
ql_wait_until 10 grep -q 'update program was ended by signal 9' "$(ql_app_stderr)" ||
    ql_fail "the program did not say the update program was killed"
ql_assert ql_app_running
ql_assert ql_window_mapped "$TRAY_ICON"
ql_assert test ! -e "$HOME/installer-ran"
(( $(grep -c 'update program' "$(ql_app_stderr)") == 1 )) ||
    ql_fail "said more than once: $(grep 'update program' "$(ql_app_stderr)")"
# And the next request starts a new one.
tray_choose "$TRAY_UPDATE_NOW"
update_wait_dialog "$OFFER" >/dev/null
update_press "$OFFER" "Cancel"
ql_wait_until 10 ! update_pid >/dev/null || ql_fail "the update program stayed after Cancel"
tray_term

# ---- the session ends during the start-up check (the site stalls)
update_server_stop
update_silent_site
update_ini 'auto_update=1'
ini_before=$(stat -c %i "$(tray_ini)")
XDG_RUNTIME_DIR=$RUNDIR ql_app_start
ql_wait_until 15 update_silent_site_reached || ql_fail "the check did not reach the stalled site"
pid=$(update_wait_pid)
resident=$QL_APP_PID
start=$EPOCHREALTIME
kill -TERM "$resident"
ql_wait_until 5 gone "$pid" || ql_fail "the update program outlived the session"
ql_wait_until 5 gone "$resident" || ql_fail "the program outlived the session"
took=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
ql_log "both ended $took s after SIGTERM"
# A second, with room for this busy machine's scheduling of the waits above.
awk -v t="$took" 'BEGIN { exit !(t < 1.5) }' || ql_fail "both ended only after $took s"
rc=0
ql_app_wait_exit 5 || rc=$?
(( rc == 0 )) || ql_fail "the program ended with status $rc"
ql_assert update_ini_written_since "$ini_before"
tray_expect_ini NPrefs auto_update 1
ql_assert private_folder_empty
core_no_assertions
