#!/bin/bash
# One instance per user and program name. A second start while the first runs
# says so in a message box (naming no backends to dim with: it dims nothing)
# and ends after OK with status 3, leaving the first running as it
# was and both configuration files untouched, also when the first is stopped
# (it cannot answer) or its socket was removed (its lock tells), or its lock
# file was removed (it answers on its socket). A first instance killed
# outright does not block the next start; a copy of the program under another
# name runs alongside; two starts at the same moment leave exactly one
# running, even when neither can serve its socket. Without a runtime folder
# the guard lives in the cache folder, out of other users' reach.

# shellcheck disable=SC2119  # optional arguments left out on purpose
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"

"$QL_PYTHON" -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
    ql_skip "$QL_PYTHON has no Atspi bindings"
launcher=/usr/libexec/at-spi-bus-launcher
[[ -x $launcher ]] || ql_skip "no $launcher"

MESSAGE=$'Quietlight is already running.\nMaybe it\'s icon is hidden?'

ql_desktop_start --tray --wm
socket=$XDG_RUNTIME_DIR/quietlight-$(id -un)

# The message box's text is read from the accessibility tree, as a screen
# reader would: the instances that should show one run with the bridge on.
ql_spawn a11y "$launcher" --launch-immediately
_a11y_up() {
    [[ $(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
             --method org.freedesktop.DBus.NameHasOwner org.a11y.Bus 2>/dev/null) == '(true,)' ]]
}
ql_wait_until 15 _a11y_up || ql_fail "the accessibility bus did not start"

info_boxes() { ql_find_window '^Information$' --visible; }
count_lines() { if [[ -z $1 ]]; then echo 0; else wc -l <<<"$1"; fi; }
pid_of() { xprop -id "$1" _NET_WM_PID | awk '{ print $NF }'; }

# answer_box PID [STDERR]: PID shows the message box, with its text; OK ends
# it. STDERR is PID's stderr file (by default that of the last start).
answer_box() {
    local pid=$1 err=${2:-$QL_APP_ERR} box rc=0
    box=$(ql_wait_output 20 info_boxes) || ql_fail "no message box from the start (pid $pid)"
    [[ $(count_lines "$box") == 1 ]] || ql_fail "more than one message box: $box"
    [[ $(pid_of "$box") == "$pid" ]] || ql_fail "the message box belongs to pid $(pid_of "$box"), not $pid"
    "$QL_PYTHON" "$CORE_FIXTURES/core_dialog_text.py" "$pid" Information "$MESSAGE" 15 ||
        ql_fail "the message box does not say the expected text"
    timeout 10 xdotool windowactivate --sync "$box" key Return
    ql_app_wait_exit 10 "$pid" || rc=$?
    (( rc != 124 )) || ql_fail "pid $pid still runs after OK"
    (( rc == 3 )) || ql_fail "the second start (pid $pid) ended with status $rc, not 3 (already running)"
    # It dims nothing, so it names no backend to dim with.
    ! grep -q '^quietlight desktop:' "$err" ||
        ql_fail "the second start named the backends of the first: $(cat "$err")"
}

# start_second: a start by the same user, with the accessibility bridge on.
start_second() {
    unset NO_AT_BRIDGE
    ql_app_start
    export NO_AT_BRIDGE=1
}

# ---- second starts while the first runs
core_write "$(core_user_ini)" '[NPrefs]' 'frame_width=1234' '[NPrefs/app_ints]' '0=600' '1=200'
core_write "$(core_global_ini)" '[NPrefs]' 'frame_height=777'
core_start
first=$QL_APP_PID first_icon=$CORE_ICON
grep -q '^quietlight desktop: X11 session;' "$QL_APP_ERR" || ql_fail "the first start named no backends"
user_before=$(core_stamp "$(core_user_ini)") global_before=$(core_stamp "$(core_global_ini)")

# Twice: the first answers the second time as it did the first.
for _ in 1 2; do
    start_second
    answer_box "$QL_APP_PID"
done

# ---- the first stopped: it cannot answer, and still counts as running
kill -STOP "$first"
start_second
answer_box "$QL_APP_PID"
kill -CONT "$first"

# ---- the first's lock file removed: it still answers on its socket
rm -- "$socket.lock"
start_second
answer_box "$QL_APP_PID"

ql_assert _ql_alive "$first"
[[ $(ql_tray_icon_window quietlight) == "$first_icon" ]] ||
    ql_fail "tray icons now: $(ql_tray_icon_window quietlight || true), expected only $first_icon"
[[ $(core_stamp "$(core_user_ini)") == "$user_before" ]] || ql_fail "the per-user file was touched"
[[ $(core_stamp "$(core_global_ini)") == "$global_before" ]] || ql_fail "the all-users file was touched"

# ---- after the first is killed outright, the next start runs
kill -KILL "$first"
ql_app_wait_exit 5 "$first" || true
ql_assert test -S "$socket"          # left behind
core_start
if ql_wait_until 3 info_boxes >/dev/null; then ql_fail "message box after the first was killed"; fi
ql_assert ql_app_running
restarted=$QL_APP_PID

# ---- the running instance's socket removed: its lock still tells
rm -- "$socket"
start_second
answer_box "$QL_APP_PID"
ql_assert _ql_alive "$restarted"

# ---- a copy under another name runs alongside
mkdir -p "$TMPDIR/bin"
cp -- "$QL_APP" "$TMPDIR/bin/quietlight-copy"
QL_APP=$TMPDIR/bin/quietlight-copy ql_app_start
copy=$QL_APP_PID
ql_wait_tray_icon 20 quietlight-copy >/dev/null || ql_fail "the copy shows no tray icon"
if ql_wait_until 3 info_boxes >/dev/null; then ql_fail "message box from the copy"; fi
ql_assert _ql_alive "$copy"
ql_assert _ql_alive "$restarted"

ql_app_stop 5 "$copy" || true
ql_app_stop 5 "$restarted" || true

# ---- two starts at the same moment: both wait at a gate opened at once. A
# folder in place of the socket keeps either from serving (or answering), so
# only the lock can keep the second from running.
rm -f -- "$socket"
mkdir -p "$socket/in-the-way"
gate=$TMPDIR/gate
cat >"$TMPDIR/bin/gated" <<GATE
#!/bin/bash
while [[ ! -e $gate ]]; do sleep 0.005; done
exec "$QL_APP" "\$@"
GATE
chmod +x "$TMPDIR/bin/gated"
unset NO_AT_BRIDGE
QL_APP=$TMPDIR/bin/gated ql_app_start; a=$QL_APP_PID a_err=$QL_APP_ERR
QL_APP=$TMPDIR/bin/gated ql_app_start; b=$QL_APP_PID b_err=$QL_APP_ERR
export NO_AT_BRIDGE=1
touch "$gate"
box=$(ql_wait_output 20 info_boxes) || ql_fail "no message box from either of two starts"
loser=$(pid_of "$box")
[[ $loser == "$a" || $loser == "$b" ]] || ql_fail "message box from an unknown pid $loser"
winner=$(( loser == a ? b : a ))
not_one_box() { [[ $(count_lines "$(info_boxes || true)") != 1 ]]; }
if ql_wait_until 2 not_one_box; then
    ql_fail "message boxes: $(info_boxes || true)"
fi
answer_box "$loser" "$( (( loser == a )) && echo "$a_err" || echo "$b_err")"
ql_assert _ql_alive "$winner"
icons=$(ql_wait_tray_icon 20 quietlight) || ql_fail "the remaining instance shows no tray icon"
[[ $(count_lines "$icons") == 1 ]] || ql_fail "tray icons: $icons"
ql_app_stop 5 "$winner" || true

# ---- no runtime folder: the guard lives in the user's own cache folder, so
# what another user planted in the shared temporary folder cannot switch it off
unset XDG_RUNTIME_DIR
planted=$TMPDIR/quietlight-$(id -u)
mkdir -m 0777 "$planted"
chown 65534:65534 "$planted"
core_start
ql_assert test -S "$XDG_CACHE_HOME/quietlight-$(id -u)/quietlight-$(id -un)"
start_second
answer_box "$QL_APP_PID"
[[ $(count_lines "$(ql_tray_icon_window quietlight)") == 1 ]] || ql_fail "two instances run"
