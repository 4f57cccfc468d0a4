#!/bin/bash
# Without a system tray the program cannot show its menu: a few seconds after
# start-up it says so once, as a desktop notification (a stand-in service on
# the test's session bus) and on stderr, and goes on dimming as set; its line
# naming the tray says the same (none yet), not an X11 tray icon. With a tray
# it says nothing, and the line names the X11 tray icon.

source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"

"$QL_PYTHON" -c 'import dbus, gi, Xlib' 2>/dev/null || ql_skip "$QL_PYTHON lacks dbus, gi or Xlib"

TEXT="Quietlight is running and dims the screen as set. Its menu needs a system tray, and this desktop shows none."

ql_desktop_start --wm
core_write "$(core_user_ini)" '[NPrefs/app_ints]' '0=10' '1=200'
ql_spawn notifications "$QL_PYTHON" "$CORE_FIXTURES/tray_fake_notifications.py"
notes=$QL_SANDBOX/logs/notifications.out
ql_wait_until 15 grep -qx ready "$notes" || ql_fail "the notification stand-in did not start"

notified() { grep -q '^notify' "$notes"; }
said_on_stderr() { grep -qxF "$TEXT" "$(ql_app_stderr)"; }

# ---- no tray host
ql_app_start
core_input move 300 300
ql_wait_until 20 notified || ql_fail "no notification without a tray"
line=$(grep '^notify' "$notes")
[[ $line == $'notify\tQuietlight\tQuietlight\t'"$TEXT" ]] || ql_fail "unexpected notification: $line"
ql_wait_until 5 said_on_stderr || ql_fail "nothing on stderr: $(cat "$(ql_app_stderr)")"
# One thing said: the line naming the tray agrees with the notice.
[[ $(grep '^Quietlight tray: ' "$(ql_app_stderr)") == "Quietlight tray: none yet "* ]] ||
    ql_fail "the tray line contradicts the notice: $(grep '^Quietlight tray: ' "$(ql_app_stderr)")"
# It dims as set all the same, and says it only once.
core_expect_shown 10 13.5
[[ $(grep -c '^notify' "$notes") == 1 ]] || ql_fail "more than one notification: $(cat "$notes")"
[[ $(grep -cxF "$TEXT" "$(ql_app_stderr)") == 1 ]] || ql_fail "said more than once on stderr"
core_stop_with TERM

# ---- with a tray host: silence
: >"$notes"
ql_tray_start
core_start
if ql_wait_until 12 notified; then ql_fail "notified although a tray shows the icon: $(cat "$notes")"; fi
ql_assert ! said_on_stderr
grep -q '^Quietlight tray: XEmbed system tray icon ' "$(ql_app_stderr)" ||
    ql_fail "the tray line does not name the X11 tray: $(grep '^Quietlight tray: ' "$(ql_app_stderr)")"
core_stop_with TERM
core_no_assertions
