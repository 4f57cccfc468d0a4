#!/bin/bash
# A pause lasts its minutes whatever the wall clock does: `--pause 1`, then the wall clock
# set back an hour (a time-zone change, an NTP step; libfaketime moves the program's wall
# clock only): the pause still ends a minute after it began ("Resume Dimming" no longer
# offered), and idle dimming comes one delay after that.

source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"
source "$(dirname "$0")/fixtures/tray_lib.sh"

"$QL_PYTHON" -c 'import Xlib, gi, dbus' 2>/dev/null || ql_skip "$QL_PYTHON lacks Xlib, gi or dbus"
FAKETIME_LIB=$(compgen -G "/usr/lib/*/faketime/libfaketimeMT.so.1" | head -n 1) ||
    ql_skip "no libfaketime (the faketime package)"

DELAY=10

ql_desktop_start --wm
ql_spawn watcher "$QL_PYTHON" "$TRAY_FIXTURES/tray_sni_watcher.py"
ql_wait_until 15 grep -qx ready "$QL_SANDBOX/logs/watcher.out" || ql_fail "the stand-in watcher did not start"
tray_write_ini "[NPrefs/app_ints]" "0=$DELAY"

# The program's wall clock: an offset the test changes while it runs.
clock=$QL_SANDBOX/wall-clock
printf '+0\n' >"$clock"
LD_PRELOAD=$FAKETIME_LIB FAKETIME_TIMESTAMP_FILE=$clock FAKETIME_NO_CACHE=1 \
    FAKETIME_DONT_FAKE_MONOTONIC=1 ql_app_start
registered_item() { awk '$1 == "registered" && $3 == "/StatusNotifierItem" { print $2; exit }' "$QL_SANDBOX/logs/watcher.out" | grep .; }
ITEM=$(ql_wait_output 20 registered_item) || ql_fail "no item registered"
sni() { timeout 10 "$QL_PYTHON" "$TRAY_FIXTURES/tray_sni_menu.py" "$@"; }
layout_has() { sni layout "$ITEM" | grep -qxF -- "$1"; }
resume_offered() { layout_has "  Resume Dimming"; }
# The menu read, and without "Resume Dimming" (a read that fails tells nothing).
pause_over() {
    local layout
    layout=$(sni layout "$ITEM") || return 1
    ! grep -qxF "  Resume Dimming" <<<"$layout"
}

timeout 10 "$QL_APP" --pause 1 || ql_fail "--pause 1 was not taken"
paused_us=${EPOCHREALTIME/[.,]/}
ql_wait_until 5 resume_offered || ql_fail "no Resume Dimming while paused"
# The program's own wall clock is moved: its "until" now lies an hour and a minute ahead.
printf -- '-1h\n' >"$clock"
ql_log "the program's wall clock set back an hour"
core_input move 300 300

# The minute is up: no longer paused, within a few seconds for a loaded machine.
left=$(( 60 + 5 - (${EPOCHREALTIME/[.,]/} - paused_us) / 1000000 ))
ql_wait_until "$left" pause_over ||
    ql_fail "still paused $(( (${EPOCHREALTIME/[.,]/} - paused_us) / 1000000 )) s after --pause 1, once the wall clock went back"
ended_us=${EPOCHREALTIME/[.,]/}
(( ended_us - paused_us >= 59 * 1000000 )) ||
    ql_fail "the pause ended after $(( (ended_us - paused_us) / 1000 )) ms, before its minute"
# Idle since long before: it dims one delay after the pause's end.
ql_wait_until $(( DELAY + 5 )) core_overlay_shown || ql_fail "no idle dimming after the pause"
since=$(( (${EPOCHREALTIME/[.,]/} - ended_us) / 1000 ))
(( since >= (DELAY - 1) * 1000 )) || ql_fail "dimmed $since ms after the pause, before the delay"
tray_expect_undim_by_input core_input move 310 300
tray_term
