#!/bin/bash
# However a run of the update program ends, it leaves nothing in the private runtime folder, and
# it never outlives the program that started it: the offer declined and the program quit; the
# installer run; the resident killed with the offer open (the update program goes within a
# second, and the next start's update installs; one run per user, so another instance's check
# meanwhile stands back); a session end (SIGTERM, SIGHUP) while the
# update program is stopped during a download (a request meanwhile gets a word). The help viewer
# likewise goes with a killed resident, and the next Help opens one viewer. "Don't ask again"
# waits for another writer's lock on the settings folder and keeps what that writer wrote.

# shellcheck disable=SC2119  # optional arguments left out on purpose
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"
source "$(dirname "$0")/fixtures/tray_lib.sh"
source "$(dirname "$0")/fixtures/update_lib.sh"

update_desktop
installer=$(update_installer)
update_publish 1.0.1
update_server_start

RUNDIR=$QL_SANDBOX/private
mkdir -m 0700 "$RUNDIR"
start() { XDG_RUNTIME_DIR=$RUNDIR ql_app_start; }
start_tray() {
    start
    TRAY_ICON=$(ql_wait_tray_icon 30 quietlight) || ql_fail "no tray icon"
}
gone() { ! ps -o stat= -p "$1" | grep -qv '^Z'; }
# every_update_program / every_help_viewer: those of this test's session that run, wherever
# their parent went (an orphan's zombie, which this machine's init may be slow to reap, is gone).
running_named() {
    local pid
    for pid in $(pgrep -u "$(id -u)" -x "$1"); do
        gone "$pid" && continue
        env -u QL_SESSION_TAG grep -qzxF "QL_SESSION_TAG=$QL_SESSION_TAG" "/proc/$pid/environ" 2>/dev/null &&
            printf '%s\n' "$pid"
    done
}
every_update_program() { running_named quietlight-upda; }
every_help_viewer() { running_named quietlight-help; }
no_run_files() { [[ -z $(update_run_files "$RUNDIR") ]]; }
no_help_viewer() { [[ -z $(every_help_viewer) ]]; }
# expect_folder_clean WHEN: no update run left a file in the private folder.
expect_folder_clean() {
    local left
    ql_wait_until 5 no_run_files ||
        ql_fail "left in the private folder $1: $(update_run_files "$RUNDIR" | xargs -r ls -l)"
    # The accessibility bridge's socket, and the instance's own files, are not the update's.
    left=$(find "$RUNDIR" -mindepth 1 -maxdepth 1 ! -name 'quietlight-*' ! -name 'at-spi2-socket-*' -print)
    [[ -z $left ]] || ql_fail "left in the private folder $1: $left"
}
quit_from_menu() {
    tray_choose "$TRAY_QUIT"
    local rc=0
    ql_app_wait_exit 10 || rc=$?
    (( rc == 0 )) || ql_fail "Quit: status $rc"
}

# ---- the offer declined, then Quit
update_ini 'auto_update=0'
start_tray
tray_choose "$TRAY_UPDATE_NOW"
update_wait_dialog "$OFFER" >/dev/null
update_press "$OFFER" "Cancel"
ql_wait_until 10 ! update_pid >/dev/null || ql_fail "the update program stayed after Cancel"
quit_from_menu
expect_folder_clean "after Cancel and Quit"

# ---- the resident killed with the offer open: the update program goes with it; another
# instance's check meanwhile offers nothing
start_tray
tray_choose "$TRAY_UPDATE_NOW"
update_wait_dialog "$OFFER" >/dev/null
child=$(update_pid) || ql_fail "no update program"
# A second instance (another runtime folder) checks at its start meanwhile: one run per user,
# so it stands back and offers nothing.
first=$QL_APP_PID
update_ini 'auto_update=1'
mkdir -m 0700 "$QL_SANDBOX/private2"
XDG_RUNTIME_DIR=$QL_SANDBOX/private2 ql_app_start
ql_wait_until 15 grep -q 'another update check is under way' "$(ql_app_stderr)" ||
    ql_fail "the second instance's check did not stand back"
only_first_runs() { [[ $(every_update_program) == "$child" ]]; }
ql_wait_until 5 only_first_runs || ql_fail "update programs: $(every_update_program | paste -sd' ')"
ql_app_stop 5 || ql_fail "the second instance did not end"
QL_APP_PID=$first
kill -KILL "$QL_APP_PID"
ql_app_wait_exit 5 || true
ql_wait_until 1 gone "$child" || ql_fail "the update program outlived its killed resident by a second"
expect_folder_clean "after the resident was killed"
# The next start's check offers once, and its installer runs.
update_ini 'auto_update=1'
start
update_wait_dialog "$OFFER" >/dev/null
(( $(every_update_program | wc -l) == 1 )) || ql_fail "update programs: $(every_update_program | paste -sd' ')"
update_press "$OFFER" "Install update"
ql_wait_until 90 update_installer_ran || ql_fail "the installer did not run after the restart"
ql_app_wait_exit 20 || ql_fail "the program did not end for the installer"
expect_folder_clean "after the installer ran"
rm -f "$HOME/installer-ran"

# ---- a session end while the update program is stopped during a download
# A download slow enough to be under way for a while.
update_server_stop
head -c $(( 8 << 20 )) /dev/zero | tr '\0' '#' | fold -w 79 >>"$installer"
update_publish 1.0.1
HTTPS_DOWNLOAD_RATE=256k update_server_start
for signal in TERM HUP; do
    update_ini 'auto_update=0'
    start_tray
    tray_choose "$TRAY_UPDATE_NOW"
    update_wait_dialog "$OFFER" >/dev/null
    update_press "$OFFER" "Install update"
    update_wait_dialog "Update" >/dev/null
    ql_wait_until 20 test -s "$(update_local_installer "$RUNDIR")" || ql_fail "the download did not start"
    child=$(update_pid)
    kill -STOP "$child"
    # A request meanwhile is answered, not lost.
    tray_choose "$TRAY_UPDATE_NOW"
    box=$(update_wait_dialog "Quietlight - Update")
    timeout 30 "$QL_PYTHON" "$CORE_FIXTURES/core_dialog_text.py" "$QL_APP_PID" Information \
        "An update check is already under way, but it does not answer." 15 ||
        ql_fail "the request while the update program was stopped got no word"
    [[ $signal == HUP ]] || ql_screenshot "${QL_SHOT_DIR:-$QL_SANDBOX}/stopped-box.png"
    timeout 10 xdotool windowactivate --sync "$box" key Return
    ql_wait_until 10 tray_gone "$box" || ql_fail "the box did not close"
    resident=$QL_APP_PID
    start_time=$EPOCHREALTIME
    kill "-$signal" "$resident"
    rc=0
    ql_app_wait_exit 5 || rc=$?
    ql_log "SIG$signal with the update program stopped: status $rc after $(awk -v a="$start_time" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }') s"
    (( rc == 0 )) || ql_fail "SIG$signal: status $rc"
    ql_wait_until 2 gone "$child" || { kill -KILL "$child"; ql_fail "the stopped update program outlived the session"; }
    expect_folder_clean "after SIG$signal with the update program stopped"
done
ql_assert test ! -e "$HOME/installer-ran"

# ---- the help viewer goes with a killed resident; the next Help opens one
start_tray
tray_choose "$TRAY_HELP"
ql_wait_window 15 '^Quietlight Help$' --visible >/dev/null || ql_fail "Help showed nothing"
viewer=$(every_help_viewer)
[[ -n $viewer ]] || ql_fail "no help viewer"
kill -KILL "$QL_APP_PID"
ql_app_wait_exit 5 || true
ql_wait_until 1 gone "$viewer" || ql_fail "the help viewer outlived its killed resident by a second"
start_tray
tray_choose "$TRAY_HELP"
ql_wait_window 15 '^Quietlight Help$' --visible >/dev/null || ql_fail "Help showed nothing after the restart"
(( $(every_help_viewer | wc -l) == 1 )) || ql_fail "help viewers: $(every_help_viewer | paste -sd' ')"
quit_from_menu
ql_wait_until 2 no_help_viewer || ql_fail "the help viewer outlived Quit"

# ---- "Don't ask again" while another writer holds the settings folder's lock
update_ini 'auto_update=1'
folder=$(dirname "$(tray_ini)")
rm -f "$QL_SANDBOX/held" "$QL_SANDBOX/release"
# The other writer: holds the lock until told, then writes the file as it read it before (the
# check still on) with a change of its own, and lets go.
ql_spawn other-writer flock "$folder" sh -c '
    cp "$2" "$1/read-before"
    touch "$1/held"
    while [ ! -e "$1/release" ]; do sleep 0.05; done
    sed "s/^\[NPrefs\]$/[NPrefs]\nsysteme_unites=7/" "$1/read-before" >"$2.other" && mv -f "$2.other" "$2"' \
    sh "$QL_SANDBOX" "$(tray_ini)"
ql_wait_until 10 test -e "$QL_SANDBOX/held" || ql_fail "the other writer did not take the lock"
start
update_wait_dialog "$OFFER" >/dev/null
update_press "$OFFER" "Don't ask again"
# The update program waits for the lock (2 s at most): nothing written meanwhile.
check_written_off() { [[ $(tray_ini_value NPrefs auto_update) == 0 ]]; }
if ql_wait_until 0.5 check_written_off; then
    ql_fail "the update program wrote while another program held the lock"
fi
touch "$QL_SANDBOX/release"
TRAY_ICON=$(ql_wait_tray_icon 30 quietlight) || ql_fail "no tray icon after the offer"
tray_expect_ini NPrefs auto_update 0
tray_expect_ini NPrefs systeme_unites 7
quit_from_menu
tray_expect_ini NPrefs auto_update 0
core_no_assertions
