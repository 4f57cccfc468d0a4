#!/bin/bash
# The command line. --help and --version print and end without a display;
# --dim-now, --pause MINUTES, --resume and --quit reach the running instance
# over its private channel and end 0 when it took the command, 1 in one line
# when none runs (nothing is started), 2 for a bad option or value. Through
# it: a pause keeps idle dimming off for its length, "Dim Now" still dims
# meanwhile, the idle delay counts again from the pause's end, --resume ends
# it, and a new start is never paused. A client that connects and says
# nothing, or sends a megabyte, holds up neither the tray menu nor dimming;
# nor does a program that holds every client slot with silent connections,
# each reopened as soon as it is dropped: --dim-now is still answered.

source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"
source "$(dirname "$0")/fixtures/tray_lib.sh"

"$QL_PYTHON" -c 'import Xlib' 2>/dev/null || ql_skip "$QL_PYTHON lacks Xlib"

DELAY=10

# cli EXPECTED-STATUS ARGS...: runs the program with ARGS (bounded); its
# status must be EXPECTED-STATUS; its output in CLI_OUT and CLI_ERR.
cli() {
    local want=$1 rc=0; shift
    CLI_OUT=$(timeout 10 "$QL_APP" "$@" 2>"$TMPDIR/cli.err") || rc=$?
    CLI_ERR=$(<"$TMPDIR/cli.err")
    (( rc == want )) || ql_fail "quietlight $* ended $rc, expected $want (out: $CLI_OUT; err: $CLI_ERR)"
}
one_line() { [[ -n $1 && $1 != *$'\n'* ]] || ql_fail "expected one line on stderr, got: '$1'"; }

# The sandbox (a runtime folder of its own) comes with the desktop.
ql_desktop_start --tray --wm

# ---- without an instance, and without any display: the table
(
    unset DISPLAY WAYLAND_DISPLAY
    cli 0 --help
    [[ $CLI_OUT == Usage:* && $CLI_OUT == *--dim-now* && $CLI_OUT == *"--pause MINUTES"* ]] ||
        ql_fail "--help printed: $CLI_OUT"
    [[ -z $CLI_ERR ]] || ql_fail "--help wrote on stderr: $CLI_ERR"
    cli 0 --version
    [[ $CLI_OUT =~ ^Quietlight\ [0-9] ]] || ql_fail "--version printed: $CLI_OUT"
    cli 0 --display :99 --help   # the toolkit's options stay ignored
    for args in --dim-now "--pause 5" --resume --quit; do
        # shellcheck disable=SC2086  # one option and its value
        cli 1 $args
        one_line "$CLI_ERR"
        [[ $CLI_ERR == *"not running"* ]] || ql_fail "quietlight $args said: $CLI_ERR"
    done
    for args in "--pause 0" "--pause 1441" "--pause ten" --pause "--dim-now=1" --frobnicate \
                "--dim-now --quit" stray; do
        # shellcheck disable=SC2086
        cli 2 $args
        one_line "$CLI_ERR"
    done
)
# Nor with a display: a command never starts one.
cli 1 --dim-now
if ql_wait_until 2 ql_tray_icon_window quietlight >/dev/null; then ql_fail "--dim-now started an instance"; fi

core_write "$(core_user_ini)" '[NPrefs/app_ints]' "0=$DELAY"
core_start

# ---- with the instance: each command taken
cli 0 --dim-now
[[ -z $CLI_OUT && -z $CLI_ERR ]] || ql_fail "--dim-now printed: $CLI_OUT $CLI_ERR"
tray_expect_dim_kept 1
tray_expect_undim_by_input ql_pointer_move 300 300
cli 0 --resume            # nothing to resume: taken all the same
cli 2 --pause 0           # a bad value never reaches it

# ---- --pause 1: no idle dimming for the minute; Dim Now still dims; then
# the delay counts from the pause's end, not from the last input
cli 0 --pause 1
paused_at=${EPOCHREALTIME/[.,]/}
core_input move 310 300
core_expect_not_shown_for $(( DELAY + 5 ))
cli 0 --dim-now
tray_expect_dim_kept 0.5
tray_expect_undim_by_input core_input move 320 300
# Idle from here on: the pause ends about 60 s after it began, well over a
# delay after this input; the screen dims one delay after the end.
end_us=$(( paused_at + 60000000 ))
wait_s=$(( (end_us - ${EPOCHREALTIME/[.,]/}) / 1000000 + DELAY - 2 ))
core_expect_not_shown_for "$wait_s"
ql_wait_until 8 core_overlay_shown || ql_fail "no dimming one delay after the pause ended"
since_end=$(( (${EPOCHREALTIME/[.,]/} - end_us) / 1000 ))
ql_log "dimmed $since_end ms after the pause's end"
(( since_end >= (DELAY - 2) * 1000 )) || ql_fail "dimmed $since_end ms after the pause ended"
tray_expect_undim_by_input core_input move 330 300

# ---- --resume ends a pause at once: the delay counts from then
cli 0 --pause 30
core_input move 340 300
core_expect_not_shown_for $(( DELAY + 3 ))
cli 0 --resume
resumed_us=${EPOCHREALTIME/[.,]/}
ql_wait_until $(( DELAY + 5 )) core_overlay_shown || ql_fail "no dimming after --resume"
since=$(( (${EPOCHREALTIME/[.,]/} - resumed_us) / 1000 ))
(( since >= (DELAY - 1) * 1000 )) || ql_fail "dimmed $since ms after --resume, before the delay"
tray_expect_undim_by_input core_input move 350 300

# ---- silent and flooding clients hold up neither the menu nor dimming
socket=$XDG_RUNTIME_DIR/quietlight-$(id -un)
too_slow='refused a client of the instance channel: no request came in time'
dropped() { grep -c "$too_slow" "$QL_APP_ERR" || true; }
dropped_since() { (( $(dropped) > before )); }
# One round per probe, each with fresh clients, so that a slow menu on a
# loaded machine cannot use up the time of the next probe. A probe must be
# done while the silent client still waits for its time to run out: then the
# instance did not wait for it (a time bound would not tell, on a loaded machine).
for probe in menu dim-now; do
    before=$(dropped)
    "$QL_PYTHON" - "$socket" >"$TMPDIR/clients.out" <<'PY' &
import socket, sys, time
flood = socket.socket(socket.AF_UNIX); flood.connect(sys.argv[1])
try:
    flood.sendall(b"x" * (1 << 20))
except OSError:
    pass
silent = socket.socket(socket.AF_UNIX); silent.connect(sys.argv[1]); silent.sendall(b"dim")
print("ready", flush=True)
time.sleep(120)  # held open until the test has seen the refusals
PY
    clients=$!
    ql_wait_until 10 grep -qx ready "$TMPDIR/clients.out" || ql_fail "the slow clients did not connect"
    if [[ $probe == menu ]]; then
        ql_open_tray_menu "$CORE_ICON" 2 >/dev/null || ql_fail "the tray menu did not open beside the slow clients"
    else
        cli 0 --dim-now
    fi
    (( $(dropped) == before )) || ql_fail "$probe was answered only after the silent client was dropped"
    if [[ $probe == menu ]]; then
        xdotool key Escape
        ql_wait_until 5 _ql_no_popup_menu || ql_fail "the tray menu did not close"
    else
        tray_expect_dim_kept 0.5  # past the 0.4 s in which input belongs to the command
        tray_expect_undim_by_input core_input move 360 300
    fi
    ql_wait_until 5 dropped_since || ql_fail "the silent client was not refused on stderr"
    kill "$clients" 2>/dev/null || true
    wait "$clients" 2>/dev/null || true
done
grep -q 'the request is too long' "$QL_APP_ERR" || ql_fail "the megabyte was not refused on stderr"
# A program holding every slot of the channel with silent connections, each
# opened again as soon as the instance drops it.
"$QL_PYTHON" - "$socket" >"$TMPDIR/holder.out" <<'PY' &
import selectors, socket, sys
watch = selectors.DefaultSelector()
def hold():
    s = socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); watch.register(s, selectors.EVENT_READ)
for _ in range(8):
    hold()
print("ready", flush=True)
while True:
    for key, _ in watch.select():
        if not key.fileobj.recv(64):
            watch.unregister(key.fileobj); key.fileobj.close(); hold()
PY
holder=$!
ql_wait_until 10 grep -qx ready "$TMPDIR/holder.out" || ql_fail "the slot holder did not connect"
for round in 1 2 3; do
    cli 0 --dim-now
    tray_expect_dim_kept 0.5
    tray_expect_undim_by_input core_input move $(( 360 + round )) 300
done
kill "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true
# An unknown request is refused too.
"$QL_PYTHON" -c '
import socket, sys
s = socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); s.sendall(b"open\n")
print(s.recv(64).decode().strip())' "$socket" | grep -qx refused || ql_fail "an unknown request was not refused"

# ---- a pause is never saved: --quit, and a new start dims after the delay
cli 0 --pause 30
cli 0 --quit
ql_app_wait_exit 10 "$QL_APP_PID" || ql_fail "--quit did not end the program"
[ ! -e "$socket" ] || ql_fail "the instance channel's socket was left behind: $(ls -l "$socket")"
! grep -rqi pause "$(core_user_ini)" || ql_fail "the pause went into the settings: $(cat "$(core_user_ini)")"
core_start
core_input move 370 300
core_expect_shown $(( DELAY - 1 )) $(( DELAY + 5 ))
tray_expect_undim_by_input core_input move 380 300
cli 0 --quit
ql_app_wait_exit 10 "$QL_APP_PID" || ql_fail "--quit did not end the program"
