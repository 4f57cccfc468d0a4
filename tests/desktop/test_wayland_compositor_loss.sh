#!/bin/bash
# The compositor going away under the program ends it as a lost X display does: sway stopped
# while the screen is lit, or killed while it is dimmed, the program writes its preferences
# (a stored delay of 5000 comes back corrected) and ends with status 0. After each of these
# ends, and after --quit and SIGTERM before them, nothing of the program's (its socket, its
# lock file) is left in the runtime folder.

source "$(dirname "$0")/lib/sway_harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"
source "$(dirname "$0")/fixtures/wayland_lib.sh"

"$QL_PYTHON" -c 'import dbus, gi' 2>/dev/null || ql_skip "$QL_PYTHON lacks dbus or gi"

ql_wl_start
# A tray host stand-in, for Dim Now from the menu.
ql_spawn watcher "$QL_PYTHON" "$CORE_FIXTURES/tray_sni_watcher.py"
WATCHER_OUT=$QL_SANDBOX/logs/watcher.out
ql_wait_until 15 grep -qx ready "$WATCHER_OUT" || ql_fail "the stand-in watcher did not start"

OUTPUTS=("HEADLESS-1 640 400" "HEADLESS-2 512 384")
greys() { wayland_greys "${OUTPUTS[@]}"; }
# The bus name of the item the program registered last.
registered_item() { awk '$1 == "registered" && $3 == "/StatusNotifierItem" { item = $2 } END { print item }' "$WATCHER_OUT" | grep .; }
registrations() { grep -c '^registered ' "$WATCHER_OUT" || true; }
registered_since() { (( $(registrations) > $1 )); }
sway_pid() { ql_desktop_pids | awk '$1 == "sway" { pid = $2 } END { print pid }'; }
# expect_left_nothing HOW: nothing of the program's in the runtime folder after the end HOW.
expect_left_nothing() {
    local left
    left=$(compgen -G "$XDG_RUNTIME_DIR/quietlight-*" || true)
    [[ -z $left ]] || ql_fail "after $1 the runtime folder still holds: $(ls -la $left)"
}

# lose_compositor SIGNAL STATE: the program started on the sway of the moment, made STATE (lit
# or dimmed), then sway ended by SIGNAL.
lose_compositor() {
    local signal=$1 state=$2 before item killed rc=0
    ql_log "---- sway ended by SIG$signal while $state"
    core_write "$(core_user_ini)" '[NPrefs/app_ints]' '0=5000' '1=200' '[NPrefs]' 'frame_width=1234'
    ql_wayland_own "$HOME"
    before=$(registrations)
    ql_app_start
    # Registered: the settings are read and the overlay is made.
    ql_wait_until 20 registered_since "$before" ||
        ql_fail "the program's item did not register"
    item=$(registered_item)
    if [[ $state == dimmed ]]; then
        _ql_as timeout 10 "$QL_PYTHON" "$CORE_FIXTURES/tray_sni_menu.py" click "$item" "Dim Now" ||
            ql_fail "the click on Dim Now was refused"
        ql_wait_until 5 ql_wayland_covered "$WAYLAND_DIMMED" 3 "${OUTPUTS[@]}" ||
            ql_fail "Dim Now did not dim: $(greys)"
    else
        ql_wayland_covered "$WAYLAND_LIT" 3 "${OUTPUTS[@]}" || ql_fail "not lit: $(greys)"
    fi
    _ql_now; killed=$_QL_NOW
    kill "-$signal" "$(sway_pid)"
    ql_app_wait_exit 5 || rc=$?
    _ql_now; ql_log "the program ended within $(( (_QL_NOW - killed) / 1000 )) ms, status $rc"
    (( rc != 124 )) || ql_fail "still running 5 s after sway ended (SIG$signal, $state)"
    (( rc == 0 )) ||
        ql_fail "ended with status $rc after sway ended (SIG$signal, $state): $(tail -n 3 "$QL_APP_ERR")"
    core_ini_sound "$(core_user_ini)"
    core_ini_expect NPrefs/app_ints/0 600 NPrefs/frame_width 1234
    expect_left_nothing "sway ended by SIG$signal"
}

# ---- the ordinary ends first: --quit, and SIGTERM
ql_wayland_own "$HOME"
for end in --quit TERM; do
    ql_app_start
    ql_wait_until 15 compgen -G "$XDG_RUNTIME_DIR/quietlight-*.lock" >/dev/null ||
        ql_fail "no lock file in the runtime folder"
    socket=$(compgen -G "$XDG_RUNTIME_DIR/quietlight-*.lock") socket=${socket%.lock}
    ql_wait_until 10 test -S "$socket" || ql_fail "no socket at $socket"
    if [[ $end == --quit ]]; then
        _ql_as timeout 10 "$QL_APP" --quit || ql_fail "--quit was not taken"
        ql_app_wait_exit 10 || ql_fail "--quit did not end the program"
    else
        core_stop_with TERM
    fi
    expect_left_nothing "$end"
done

lose_compositor TERM lit
ql_sway_start_again
lose_compositor KILL dimmed
