#!/bin/bash
# A D-Bus bus that accepts connections and never answers (its daemon
# stopped, or something else listening at its address) must not freeze the
# program: with both the session and the system bus stuck, the screen still
# dims after the delay and lights up at the next input, the tray menu opens,
# and a session-end signal ends the program at once.

source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"

"$QL_PYTHON" -c 'import Xlib' 2>/dev/null || ql_skip "$QL_PYTHON lacks Xlib"

ql_desktop_start --tray --wm
core_write "$(core_user_ini)" '[NPrefs/app_ints]' '0=10' '1=200'

stuck=$XDG_RUNTIME_DIR/stuck-bus
ql_spawn silent "$QL_PYTHON" "$CORE_FIXTURES/core_silent_socket.py" "$stuck"
ql_wait_until 15 grep -qx ready "$QL_SANDBOX/logs/silent.out" || ql_fail "the silent socket did not start"

DBUS_SESSION_BUS_ADDRESS=unix:path=$stuck DBUS_SYSTEM_BUS_ADDRESS=unix:path=$stuck core_start

core_input move 300 300
core_expect_shown 10 13.5
# By then the program has tried both buses (and got no answer).
joins() { grep -c accepted "$QL_SANDBOX/logs/silent.out" || true; }
(( $(joins) >= 2 )) || ql_fail "the program did not try to join both buses ($(joins))"
core_input move 340 300
core_expect_hidden 2.6

menu=$(ql_open_tray_menu "$CORE_ICON") || ql_fail "the tray menu did not open"
xdotool key Escape
ql_wait_until 5 _ql_no_popup_menu || ql_fail "the menu did not close"

core_stop_with TERM
core_no_assertions
