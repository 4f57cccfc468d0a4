#!/bin/bash
# The harness itself, against real X programs: the desktop comes up and goes
# away without leaving a process, a GTK tray icon and its menu can be driven,
# translucency and stacking read right, the cursor probe tells a blank cursor
# from a visible one, and a failing test leaves its evidence behind.

source "$(dirname "$0")/lib/harness.sh"

"$QL_PYTHON" -c 'import gi; gi.require_version("Gtk", "3.0"); from gi.repository import Gtk' \
    2>/dev/null || ql_skip "$QL_PYTHON has no GTK 3 bindings"

here=$(cd "$(dirname "$0")" && pwd)

# ---- the waiting primitive: bounded, and sees a condition that turns true later
ql_sandbox
t0=${EPOCHREALTIME/[.,]/}
ql_assert ! ql_wait_until 0.3 false
elapsed=$(( ${EPOCHREALTIME/[.,]/} - t0 ))
(( elapsed >= 300000 && elapsed < 3000000 )) || ql_fail "ql_wait_until 0.3 took ${elapsed} us"
flag=$TMPDIR/flag
( sleep 0.3; touch "$flag" ) &
ql_assert ql_wait_until 5 test -e "$flag"
wait $!

# ---- a failing test: artifacts saved, its processes gone, sandbox kept
failing=$TMPDIR/test_failing.sh
cat >"$failing" <<EOF
source "$here/lib/harness.sh"
ql_desktop_start
ql_app_start
echo "\$(ql_desktop_pids)" >"$TMPDIR/failing.pids"
ql_wait_until 10 test -e "$TMPDIR/app-ran"
ql_fail "on purpose"
EOF
fake_app=$TMPDIR/fake-app
cat >"$fake_app" <<EOF
#!/bin/sh
echo "fake app complains" >&2
touch "$TMPDIR/app-ran"
exec sleep 60
EOF
chmod +x "$fake_app"
rc=0
QL_APP=$fake_app QL_ARTIFACTS=$TMPDIR/artifacts QL_XPROBE=$QL_XPROBE \
    bash "$failing" 2>"$TMPDIR/failing.err" || rc=$?
(( rc == 1 )) || { cat "$TMPDIR/failing.err" >&2; ql_fail "failing test exited $rc"; }
for f in screenshot.png windows.txt window-tree.txt logs/harness.log logs/app.1.err; do
    ql_assert test -s "$TMPDIR/artifacts/$f"
done
ql_assert grep -q "fake app complains" "$TMPDIR/artifacts/logs/app.1.err"
ql_assert grep -q "fake app complains" "$TMPDIR/failing.err"
ql_assert grep -q "sandbox kept: " "$TMPDIR/failing.err"
while read -r name pid; do
    [[ -n $pid ]] || continue
    [[ ! -e /proc/$pid ]] || ql_fail "failing test left $name (pid $pid) running"
done <"$TMPDIR/failing.pids"
ql_log "failing test cleaned up after itself"

# ---- full desktop
ql_desktop_start --tray --wm --compositor
for name in xvfb dbus trayer openbox xcompmgr; do
    ql_assert _ql_is_running "$name"
done
ql_assert test "$(ql_pixel 20 700)" -eq 255

# ---- sandbox as seen by a program started with ql_app_start
envapp=$TMPDIR/env-app
cat >"$envapp" <<'EOF'
#!/bin/sh
env >"$TMPDIR/app.env"
stat -c %a "$XDG_RUNTIME_DIR" >"$TMPDIR/app.runtime-mode"
pwd >"$TMPDIR/app.cwd"
# A daemon the harness never heard of: only the stray sweep can end it.
setsid sleep 300 </dev/null >/dev/null 2>&1 &
echo $! >"$TMPDIR/app.daemon"
exit 3
EOF
chmod +x "$envapp"
QL_APP=$envapp ql_app_start --some-arg
rc=0; ql_app_wait_exit 10 || rc=$?
(( rc == 3 )) || ql_fail "ql_app_wait_exit gave $rc, expected 3"
ql_assert grep -qx "HOME=$QL_SANDBOX/home" "$TMPDIR/app.env"
ql_assert grep -qx "XDG_CONFIG_HOME=$QL_SANDBOX/home/.config" "$TMPDIR/app.env"
ql_assert grep -qx "XDG_CONFIG_DIRS=$QL_SANDBOX/etc-xdg" "$TMPDIR/app.env"
ql_assert grep -qx "DISPLAY=$DISPLAY" "$TMPDIR/app.env"
ql_assert grep -qx "DBUS_SESSION_BUS_ADDRESS=unix:path=$QL_SANDBOX/run/bus.*" "$TMPDIR/app.env"
ql_assert grep -qx "NO_AT_BRIDGE=1" "$TMPDIR/app.env"
ql_assert test "$(cat "$TMPDIR/app.runtime-mode")" = 700
ql_assert test "$(cat "$TMPDIR/app.cwd")" = "$HOME"
daemon=$(cat "$TMPDIR/app.daemon")
ql_assert _ql_alive "$daemon"

# ---- tray icon and its menu
cat >"$TMPDIR/tray.py" <<'EOF'
import gi, warnings
warnings.simplefilter('ignore', DeprecationWarning)  # GtkStatusIcon is deprecated
gi.require_version('Gtk', '3.0')
from gi.repository import Gtk, GLib, GdkPixbuf
GLib.set_prgname('qlselftest')
pixbuf = GdkPixbuf.Pixbuf.new(GdkPixbuf.Colorspace.RGB, True, 8, 32, 32)
pixbuf.fill(0x3366ccff)
icon = Gtk.StatusIcon.new_from_pixbuf(pixbuf)
menu = Gtk.Menu()
for label in ('First', 'Second', 'Third'):
    item = Gtk.MenuItem(label=label)
    item.connect('activate', lambda _item, l=label: print('chose', l, flush=True))
    menu.append(item)
menu.show_all()
icon.connect('popup-menu', lambda icon, button, time:
             menu.popup(None, None, Gtk.StatusIcon.position_menu, icon, button, time))
Gtk.main()
EOF
ql_spawn tray "$QL_PYTHON" "$TMPDIR/tray.py"
tray_log=$QL_SANDBOX/logs/tray.out
icons=$(ql_wait_tray_icon 20 qlselftest) || ql_fail "no tray icon"
[[ $icons != *$'\n'* ]] || ql_fail "more than one icon: $icons"
menu=$(ql_open_tray_menu "$icons") || ql_fail "tray menu did not open"
ql_assert ql_window_mapped "$menu"
ql_menu_select 2 || ql_fail "menu did not close"
ql_wait_until 5 grep -qx "chose Second" "$tray_log" || ql_fail "wrong item: $(cat "$tray_log")"

# ---- translucency, stacking, cursor
cat >"$TMPDIR/shade.py" <<'EOF'
import sys, gi
gi.require_version('Gtk', '3.0')
gi.require_version('Gdk', '3.0')
from gi.repository import Gtk, Gdk
title, alpha = sys.argv[1], int(sys.argv[2])
win = Gtk.Window(title=title)
screen = win.get_screen()
win.set_visual(screen.get_rgba_visual())
win.set_decorated(False)
css = Gtk.CssProvider()
css.load_from_data(b'window { background-color: rgba(0,0,0,%f); }' % (alpha / 255))
Gtk.StyleContext.add_provider_for_screen(screen, css, Gtk.STYLE_PROVIDER_PRIORITY_USER)
win.set_default_size(300, 200)
win.connect('realize', lambda w: w.get_window().set_cursor(
    Gdk.Cursor.new_for_display(w.get_display(), Gdk.CursorType.BLANK_CURSOR)))
win.connect('destroy', Gtk.main_quit)
win.show_all()
Gtk.main()
EOF
ql_spawn shade "$QL_PYTHON" "$TMPDIR/shade.py" "QL shade" 200
shade=$(ql_wait_window 20 '^QL shade$' --visible) || ql_fail "no shade window"
read -r sx sy sw sh < <(ql_window_geometry "$shade")
(( sw == 300 && sh == 200 )) || ql_fail "shade is ${sw}x${sh}"
cx=$(( sx + sw / 2 )) cy=$(( sy + sh / 2 ))
# A point of the bare desktop beside it, on whichever side has room.
ox=$(( sx + sw + 50 < QL_SCREEN_W ? sx + sw + 50 : sx - 50 ))
ql_wait_until 10 ql_pixel_near "$cx" "$cy" 55 3 ||
    ql_fail "shade reads $(ql_pixel "$cx" "$cy"), expected about 55"
ql_assert ql_pixel_near "$ox" "$cy" 255 0
ql_assert ql_window_is_topmost "$shade"

# A later window on top of it: the shade is no longer topmost, the other is.
ql_spawn cover xmessage -geometry "+$(( cx - 30 ))+$(( cy - 20 ))" "cover"
cover=$(ql_wait_window 20 '^xmessage$' --visible) || ql_fail "no xmessage"
ql_wait_until 5 ! ql_window_is_topmost "$shade" >/dev/null ||
    ql_fail "shade still reported topmost under the xmessage"
ql_assert ql_window_is_topmost "$cover"
ql_process_stop cover || true
ql_wait_until 5 ql_window_is_topmost "$shade" || ql_fail "shade not topmost again"

# The shade shows a blank cursor, the desktop a visible one.
ql_pointer_move "$(( sx + 10 ))" "$(( sy + 10 ))"
ql_wait_until 5 ql_cursor_hidden || ql_fail "cursor over the shade is not blank: $("$QL_XPROBE" cursor)"
ql_pointer_move "$ox" "$cy"
ql_wait_until 5 ! ql_cursor_hidden || ql_fail "cursor over the desktop reads blank"

# The same shade without a compositor is opaque: the pixel really comes from
# the compositor's blending.
ql_process_stop xcompmgr || true
ql_wait_until 10 ql_pixel_near "$cx" "$cy" 0 0 ||
    ql_fail "without compositor the shade reads $(ql_pixel "$cx" "$cy")"

# ---- stop: every process the harness knows about is gone, and the daemon the
# fake app left behind was found and killed.
pids=$(ql_desktop_pids)
lock=/tmp/.X$QL_DISPLAY_NUM-lock
ql_desktop_stop
while read -r name pid; do
    [[ ! -e /proc/$pid ]] || ql_fail "$name (pid $pid) is still there"
done <<<"$pids"
[[ $QL_STRAYS == "$daemon(sleep) " ]] || ql_fail "strays: '$QL_STRAYS', expected $daemon(sleep)"
ql_assert ! _ql_alive "$daemon"
ql_assert test ! -e "$lock"
ql_log "all $(wc -l <<<"$pids") processes gone"
