#!/bin/bash
# The tray icon as a StatusNotifierItem on X11: with a StatusNotifierWatcher
# on the session bus the program registers its item there instead of taking
# the X11 tray, offers the tray menu over com.canonical.dbusmenu with the same
# rows, labels and check marks, runs each row clicked there through the same
# commands (Dim Now shows the X11 overlay), tells the host of every change the
# menu shows, tells it of a new tooltip when the language changes (both ways), and
# follows the watcher as it comes and goes.

source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/tray_lib.sh"

"$QL_PYTHON" -c 'import Xlib, gi, dbus' 2>/dev/null || ql_skip "$QL_PYTHON lacks Xlib, gi or dbus"

WATCHER_OUT=
watcher_start() {
    local n=${1:-1}
    shift
    ql_spawn "watcher.$n" "$QL_PYTHON" "$TRAY_FIXTURES/tray_sni_watcher.py" "$@"
    WATCHER_NAME=watcher.$n
    WATCHER_OUT=$QL_SANDBOX/logs/watcher.$n.out
    ql_wait_until 15 grep -qx ready "$WATCHER_OUT" || ql_fail "the stand-in watcher did not start"
}
# The bus name of the item registered with the watcher.
registered_item() { awk '$1 == "registered" && $3 == "/StatusNotifierItem" { print $2; exit }' "$WATCHER_OUT" | grep .; }
sni() { timeout 10 "$QL_PYTHON" "$TRAY_FIXTURES/tray_sni_menu.py" "$@"; }
layout_updates() { grep -c "^layout-updated $ITEM " "$WATCHER_OUT" || true; }
layout_has() { sni layout "$ITEM" | grep -qxF -- "$1"; }
# The tooltip the host read last, after the item's NewToolTip.
host_tooltip() { awk -v item="$ITEM" '$1 == "tooltip" && $2 == item { $1 = $2 = ""; t = substr($0, 3) } END { print t }' "$WATCHER_OUT"; }
# expect_tooltip TEXT: the host was told of the tooltip TEXT, and the item answers it.
expect_tooltip() {
    ql_wait_until 5 test "$(host_tooltip)" == "$1" ||
        ql_fail "the host read the tooltip '$(host_tooltip)' after NewToolTip, expected '$1'"
    sni item "$ITEM" /StatusNotifierItem | grep -qxF "tooltip $1" ||
        ql_fail "the item's tooltip is not '$1': $(sni item "$ITEM" /StatusNotifierItem)"
}
no_xembed_icon() { ! ql_tray_icon_window quietlight >/dev/null; }

expect_layout() {
    local want got
    want=$(printf '%s\n' "$@")
    got=$(sni layout "$ITEM") || ql_fail "cannot read the exported menu"
    [[ $got == "$want" ]] || ql_fail "exported menu:
$got
expected:
$want"
}

english_menu() {
    expect_layout "Quietlight (disabled)" "---" "Set Delay" "Set Opacity" "Dim Now" "Pause Dimming" \
        "  Pause for 30 Minutes" "  Pause for 1 Hour" "  Pause until Quietlight Restarts" "---" \
        "$1 Start Automatically" "$2 Check for Update at Startup" "Check for Update Now..." \
        "Language" "  [x] English" "  [ ] Français" "---" "_Help" "About Quietlight" "Quit"
}

# An X11 tray is there too: the item is still preferred, and only one icon shows.
ql_desktop_start --tray --wm
watcher_start 1
autostart=$XDG_CONFIG_HOME/autostart/Quietlight.desktop

# ---- the item registers; its tooltip and icon are those of the X11 icon
ql_app_start
ITEM=$(ql_wait_output 15 registered_item) || ql_fail "no item registered with the watcher"
grep -q '^Quietlight tray: StatusNotifierItem ' "$(ql_app_stderr)" ||
    ql_fail "stderr does not name the tray chosen: $(cat "$(ql_app_stderr)")"
item=$(sni item "$ITEM" /StatusNotifierItem) || ql_fail "cannot read the item's properties"
[[ $item == $'tooltip Quietlight - Right Click for Options\nmenu /MenuBar\nitem-is-menu True\nicon 64x64' ]] ||
    ql_fail "item properties: $item"
no_xembed_icon || ql_fail "an X11 tray icon shows beside the item"

# ---- the rows, in order, with the marks of a fresh account; ids are the
# program's command ids
english_menu "[ ]" "[ ]"
[[ $(sni id "$ITEM" "Dim Now") == 6149 && $(sni id "$ITEM" Quit) == 6225 ]] ||
    ql_fail "the exported ids are not the command ids"

# ---- one call of 100,000 copies of an id, which any program on the bus may
# send, is refused: the memory stays where it was and the menu answers a host
# at once meanwhile (a bound with a margin for a loaded machine)
flood=$(timeout 120 "$QL_PYTHON" "$TRAY_FIXTURES/tray_menu_flood.py" "$ITEM" /MenuBar "$QL_APP_PID" 6149) ||
    ql_fail "the flood fixture failed: $flood"
ql_log "100,000 ids: $(tr '\n' ' ' <<<"$flood")"
flood_value() { awk -v key="$1" '$1 == key { print $2 }' <<<"$flood"; }
[[ $(flood_value flood) == org.freedesktop.DBus.Error.LimitsExceeded ]] ||
    ql_fail "the 100,000-id call was not refused: $flood"
layout_ms=$(flood_value layout-ms)
[[ $layout_ms =~ ^[0-9]+$ ]] && (( layout_ms < 300 )) ||
    ql_fail "the menu took ${layout_ms} ms to answer behind the flood: $flood"
(( $(flood_value rss-after) - $(flood_value rss-before) < 4096 )) ||
    ql_fail "the resident memory grew by more than 4 MiB: $flood"

# ---- Dim Now shows the overlay; a later input takes it away
sni click "$ITEM" "Dim Now" || ql_fail "the menu refused the click on Dim Now"
tray_expect_dim_kept 1
tray_expect_undim_by_input ql_pointer_move 300 400

# ---- the check rows toggle, and the host is told of the new marks at once
updates=$(layout_updates)
sni click "$ITEM" "Check for Update at Startup"
ql_wait_until 5 layout_has "[x] Check for Update at Startup" || ql_fail "the mark did not follow the click"
ql_wait_until 5 test "$(layout_updates)" -gt "$updates" || ql_fail "no LayoutUpdated after the change"
tray_expect_ini NPrefs auto_update 1
sni click "$ITEM" "Start Automatically"
ql_wait_until 5 test -f "$autostart" || ql_fail "Start Automatically wrote no entry"
ql_wait_until 5 layout_has "[x] Start Automatically" || ql_fail "the start-up mark did not follow"

# An entry removed by another program shows when the host opens the menu.
rm "$autostart"
[[ $(sni about-to-show "$ITEM") == update ]] || ql_fail "AboutToShow did not report the change"
english_menu "[ ]" "[x]"

# ---- a language switch changes the labels; a click on a row with no command
# (the title) does nothing
sni click "$ITEM" "Français"
ql_wait_until 5 layout_has "Quitter" || ql_fail "the labels did not change with the language"
expect_layout "Quietlight (disabled)" "---" "Régler le délai" "Régler l’opacité" \
    "Assombrir maintenant" "Suspendre l’assombrissement" "  Suspendre 30 minutes" \
    "  Suspendre 1 heure" "  Suspendre jusqu’au redémarrage de Quietlight" \
    "---" "[ ] Démarrer automatiquement" \
    "[x] Rechercher les mises à jour au démarrage" "Rechercher une mise à jour maintenant…" \
    "Langue" "  [ ] English" "  [x] Français" "---" "_Aide" "À propos de Quietlight" "Quitter"
tray_expect_ini NPrefs lang_affichage 79
expect_tooltip "Quietlight - Clic droit pour les options"
sni click "$ITEM" "Quietlight" || ql_fail "the title row's click was refused"
ql_app_running || ql_fail "the click on the title ended the program"
sni click "$ITEM" "English"
ql_wait_until 5 layout_has "Quit" || ql_fail "the labels did not change back to English"
expect_tooltip "Quietlight - Right Click for Options"

# ---- Quit ends the program
sni click "$ITEM" "Quit"
rc=0
ql_app_wait_exit 15 || rc=$?
(( rc == 0 )) || ql_fail "Quit: the program ended with status $rc (124: still running)"

# ---- the watcher comes and goes: the X11 icon without it, the item with it
ql_process_stop "$WATCHER_NAME"
tray_start
grep -q '^Quietlight tray: XEmbed ' "$(ql_app_stderr)" || ql_fail "stderr does not name the X11 tray"
watcher_start 2
ITEM=$(ql_wait_output 15 registered_item) || ql_fail "the item did not register with a new watcher"
ql_wait_until 10 no_xembed_icon || ql_fail "the X11 icon stayed beside the item"
ql_process_stop "$WATCHER_NAME"
ql_wait_tray_icon 15 quietlight >/dev/null || ql_fail "no X11 icon after the watcher left"
tray_term

# ---- a watcher that refuses the item leaves the icon to the X11 tray
watcher_start 3 --refuse
tray_start
grep -q '^refused ' "$WATCHER_OUT" || ql_fail "the program did not offer the item to the watcher"
tray_term
