#!/bin/bash
# What an instance makes in the runtime folder (its socket and its lock file) is gone when it
# ends, whichever way: Quit from the menu, --quit, SIGTERM while lit and while a prompt is
# open, the X display lost. Something else at the socket's path does not stop the next
# start from serving: a regular file there is replaced (said on stderr) and --dim-now is
# answered; one put there while the instance runs makes --dim-now say that Quietlight runs
# but cannot be reached, not that it is not running.

source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"
source "$(dirname "$0")/fixtures/tray_lib.sh"

"$QL_PYTHON" -c 'import Xlib' 2>/dev/null || ql_skip "$QL_PYTHON lacks Xlib"

ql_desktop_start --tray --wm
socket=$XDG_RUNTIME_DIR/quietlight-$(id -un)

# ours: what of this program's is in the runtime folder.
ours() { compgen -G "$XDG_RUNTIME_DIR/quietlight-*" || true; }
# expect_left_nothing HOW: after the end HOW, nothing of ours is left.
expect_left_nothing() {
    local left
    left=$(ours)
    [[ -z $left ]] || ql_fail "after $1 the runtime folder still holds: $(ls -la $left)"
}
# running_start: started, its icon shown and its socket served.
running_start() {
    tray_start
    ql_wait_until 10 test -S "$socket" || ql_fail "no socket at $socket"
    [[ -e $socket.lock ]] || ql_fail "no lock file beside the socket"
}
cli() {
    local want=$1 rc=0; shift
    CLI_ERR=$(timeout 10 "$QL_APP" "$@" 2>&1 >/dev/null) || rc=$?
    (( rc == want )) || ql_fail "quietlight $* ended $rc, expected $want: $CLI_ERR"
}

# ---- Quit from the menu, and --quit
running_start
tray_choose "$TRAY_QUIT"
ql_app_wait_exit 10 || ql_fail "Quit did not end the program"
expect_left_nothing "Quit from the menu"
running_start
cli 0 --quit
ql_app_wait_exit 10 || ql_fail "--quit did not end the program"
expect_left_nothing "--quit"

# ---- SIGTERM while lit, and while a prompt is open (the end from inside the prompt's loop)
running_start
tray_term
expect_left_nothing "SIGTERM"
running_start
tray_choose "$TRAY_SET_DELAY"
tray_dialog "Quietlight - Set Delay" >/dev/null || ql_fail "no delay prompt"
tray_term
expect_left_nothing "SIGTERM with the delay prompt open"

# ---- a regular file at the socket's path before the start: replaced, and served
printf 'left here\n' >"$socket"
running_start
grep -qF "quietlight: $socket was not a socket; it is replaced by this program's" "$QL_APP_ERR" ||
    ql_fail "the replaced file was not named on stderr: $(cat "$QL_APP_ERR")"
cli 0 --dim-now
ql_wait_until 5 core_overlay_shown || ql_fail "--dim-now through the replacing socket did not dim"
tray_expect_dim_kept 0.5  # past the 0.4 s in which input belongs to the command
tray_expect_undim_by_input core_input move 300 300

# ---- the socket replaced by a regular file while it runs: it runs, and says so
rm -f "$socket"
printf 'put here\n' >"$socket"
cli 1 --dim-now
[[ $CLI_ERR == *"Quietlight is running, but its socket $socket is gone; nothing was done"* ]] ||
    ql_fail "--dim-now said: $CLI_ERR"
[[ $CLI_ERR != *$'\n'* ]] || ql_fail "more than one line: $CLI_ERR"
tray_term
# The file is not the instance's: it stays, and nothing else.
[[ $(ours) == "$socket" && -f $socket ]] || ql_fail "after the end: $(ls -la $(ours))"
rm -f "$socket"
cli 1 --dim-now
[[ $CLI_ERR == *"Quietlight is not running; nothing was done"* ]] || ql_fail "with none running: $CLI_ERR"

# ---- the X display lost
running_start
ql_process_stop trayer 5 || true
ql_process_stop xvfb 5 || true
rc=0
ql_app_wait_exit 5 || rc=$?
(( rc == 0 )) || ql_fail "ended with status $rc after the display went away"
expect_left_nothing "the display lost"
