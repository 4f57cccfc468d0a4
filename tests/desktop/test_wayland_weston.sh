#!/bin/bash
# A Wayland compositor with neither layer-shell nor a GNOME shell (headless
# weston): nothing can dim there, and the program says so once and truly: one
# line naming the backends ("dimming is not available"), one notice on stderr
# and as a notification, and no other (no "dims the screen as set" from the
# missing tray); the layer-shell library is not asked, so it prints nothing.
# With a tray host, the menu offers "Dim Now" greyed out.

# shellcheck disable=SC2119  # optional arguments left out on purpose

source "$(dirname "$0")/lib/wayland_session.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"

CANNOT_DIM="Quietlight cannot dim this desktop: its compositor offers no overlay surfaces (layer-shell)."

_ql_need weston
"$QL_PYTHON" -c 'import dbus, gi' 2>/dev/null || ql_skip "$QL_PYTHON lacks dbus or gi"

ql_wayland_session_start
_ql_start weston weston --backend=headless-backend.so --socket=wayland-1 --width=1024 --height=768
export WAYLAND_DISPLAY
WAYLAND_DISPLAY=$(ql_wait_output 30 _ql_wayland_socket) || ql_fail "weston did not open its Wayland socket"
ql_spawn notifications "$QL_PYTHON" "$CORE_FIXTURES/tray_fake_notifications.py"
notes=$QL_SANDBOX/logs/notifications.out
ql_wait_until 15 grep -qx ready "$notes" || ql_fail "the notification stand-in did not start"
ql_wayland_own "$HOME"
ql_app_start

LINE="quietlight desktop: Wayland session (Wayland display); overlay: none, dimming is not available; idle time: none"
ql_wait_until 15 grep -q -F -x "$LINE" "$QL_APP_ERR" ||
    ql_fail "no line naming the backends: $(cat "$QL_APP_ERR")"
ql_wait_until 10 grep -q -F -x "$CANNOT_DIM" "$QL_APP_ERR" || ql_fail "the program does not say it cannot dim"
# Past the missing tray's grace (8 s after start): nothing more is said.
notified() { grep -q '^notify' "$notes"; }
notified_again() { (( $(grep -c '^notify' "$notes") > 1 )); }
ql_wait_until 10 notified || ql_fail "no notification"
if ql_wait_until 10 notified_again; then
    ql_fail "more than one notification: $(cat "$notes")"
fi
[[ $(grep '^notify' "$notes") == $'notify\tQuietlight\tQuietlight\t'"$CANNOT_DIM" ]] ||
    ql_fail "unexpected notification: $(cat "$notes")"
ql_app_running || ql_fail "the program ended: $(cat "$QL_APP_ERR")"
core_stop_with TERM

# Everything said, once each; nothing from the layer-shell library. (Headless
# weston has no seat at all, which GTK itself asserts about: not this program's.)
said=$(grep -v -F -x -e "$LINE" -e "$CANNOT_DIM" "$QL_APP_ERR" | grep -v '^Quietlight tray: ' |
       grep -v "^(quietlight:[0-9]*): Gdk-CRITICAL \*\*: [0-9:.]*: gdk_seat_get_keyboard: assertion 'GDK_IS_SEAT (seat)' failed$")
[[ -z $said ]] || ql_fail "more was said on stderr: $said"
[[ $(grep -c -F -x "$CANNOT_DIM" "$QL_APP_ERR") == 1 ]] || ql_fail "the notice is not on stderr once"
core_no_assertions

# ---- a tray host: "Dim Now" greyed out in the menu it is offered
ql_spawn watcher "$QL_PYTHON" "$CORE_FIXTURES/tray_sni_watcher.py"
WATCHER_OUT=$QL_SANDBOX/logs/watcher.out
ql_wait_until 15 grep -qx ready "$WATCHER_OUT" || ql_fail "the stand-in watcher did not start"
ql_app_start
registered_item() { awk '$1 == "registered" && $3 == "/StatusNotifierItem" { print $2; exit }' "$WATCHER_OUT" | grep .; }
ITEM=$(ql_wait_output 15 registered_item) || ql_fail "the item was not registered with the tray host"
layout=$(_ql_as timeout 10 "$QL_PYTHON" "$CORE_FIXTURES/tray_sni_menu.py" layout "$ITEM") ||
    ql_fail "the menu could not be read"
grep -qx 'Dim Now (disabled)' <<<"$layout" || ql_fail "Dim Now is not greyed out: $layout"
grep -qx 'Set Delay' <<<"$layout" || ql_fail "the rest of the menu is not offered: $layout"
core_stop_with TERM
core_no_assertions
