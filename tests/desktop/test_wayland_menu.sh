#!/bin/bash
# The tray menu on sway, with waybar as the StatusNotifierItem host: the
# program's item is registered with waybar's watcher; its menu, driven over
# com.canonical.dbusmenu, dims both outputs at once (Dim Now: it stays until a
# key undims), and Quit ends the program with the settings written.

source "$(dirname "$0")/lib/sway_harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"

_ql_need waybar gdbus
"$QL_PYTHON" -c 'import dbus' 2>/dev/null || ql_skip "$QL_PYTHON lacks dbus"
SNI_MENU=$(dirname "$0")/fixtures/tray_sni_menu.py

ql_sway_start
_ql_need wtype
mkdir -p "$QL_SANDBOX/desktop/waybar"
printf '%s\n' '{"layer": "top", "position": "top", "height": 28, "modules-right": ["tray"]}' \
    >"$QL_SANDBOX/desktop/waybar/config"
printf '%s\n' '* { font-size: 12px; }' >"$QL_SANDBOX/desktop/waybar/style.css"
ql_spawn waybar waybar -c "$QL_SANDBOX/desktop/waybar/config" -s "$QL_SANDBOX/desktop/waybar/style.css"

watcher_items() {
    _ql_as timeout 10 gdbus call --session --dest org.kde.StatusNotifierWatcher \
        --object-path /StatusNotifierWatcher --method org.freedesktop.DBus.Properties.Get \
        org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems 2>/dev/null
}
ql_wait_until 20 eval 'watcher_items >/dev/null' || ql_fail "waybar's watcher is not on the bus"

core_write "$(core_user_ini)" '[NPrefs/app_ints]' '0=600' '1=200'
ql_wayland_own "$HOME"
ql_app_start

# The program's item as the watcher lists it: its bus name.
program_item() {
    local items name owner_pid
    items=$(watcher_items) || return 1
    for name in $(grep -o ':[0-9]*\.[0-9]*' <<<"$items"); do
        owner_pid=$(_ql_as timeout 10 gdbus call --session --dest org.freedesktop.DBus \
            --object-path /org/freedesktop/DBus \
            --method org.freedesktop.DBus.GetConnectionUnixProcessID "$name" 2>/dev/null) || continue
        owner_pid=${owner_pid#*uint32 }
        [[ ${owner_pid%%,*} == "$QL_APP_PID" ]] && { printf '%s\n' "$name"; return 0; }
    done
    return 1
}
ITEM=$(ql_wait_output 20 program_item) || ql_fail "the program's item is not registered: $(watcher_items)"
sni() { _ql_as timeout 10 "$QL_PYTHON" "$SNI_MENU" "$@"; }

greys() { printf 'HEADLESS-1 %s, HEADLESS-2 %s' "$(ql_sway_grey HEADLESS-1 640 400)" "$(ql_sway_grey HEADLESS-2 512 384)"; }
both_at() { ql_sway_grey_near HEADLESS-1 640 400 "$1" 3 && ql_sway_grey_near HEADLESS-2 512 384 "$1" 3; }

# ---- Dim Now covers both outputs; a key takes it away
sni click "$ITEM" "Dim Now" || ql_fail "the click on Dim Now was refused"
ql_wait_until 3 both_at 55 || ql_fail "Dim Now did not dim both outputs: $(greys)"
# It stays: nothing but input ends it (and input in its first 0.4 s is taken
# for the end of the click that chose it).
if ql_wait_until 0.6 ! both_at 55; then ql_fail "Dim Now undimmed by itself: $(greys)"; fi
ql_sway_key space
ql_wait_until 1.5 both_at 255 || ql_fail "a key did not undim after Dim Now: $(greys)"

# ---- Quit
sni click "$ITEM" "Quit" || ql_fail "the click on Quit was refused"
rc=0; ql_app_wait_exit 5 || rc=$?
(( rc == 0 )) || ql_fail "Quit ended the program with status $rc"
core_ini_sound "$(core_user_ini)"
core_ini_expect NPrefs/app_ints/0 600 NPrefs/app_ints/1 200
ql_wait_until 3 both_at 255 || ql_fail "the overlay outlived the program: $(greys)"
