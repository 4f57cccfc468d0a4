#!/bin/bash
# The program's dialogs on sway, which tiles every window it is not told to float: the delay
# and opacity prompts and the about box each open floating, at the size their contents need
# (not tiled over the output), in English from a first start without a settings file and in
# French after choosing it; Escape closes each.

source "$(dirname "$0")/lib/sway_harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"
source "$(dirname "$0")/fixtures/sway_tray_lib.sh"

_ql_need waybar gdbus
"$QL_PYTHON" -c 'import dbus' 2>/dev/null || ql_skip "$QL_PYTHON lacks dbus"

ql_wl_start
ql_sway_waybar
ql_sway_keyboard

[[ ! -e $(core_user_ini) ]] || ql_fail "a settings file exists before the first start"
ql_app_start

ITEM=$(ql_wait_output 30 program_item) || ql_fail "the program's item is not registered with waybar"

# window_shape TITLE: "FLOATING WIDTH HEIGHT" of the window titled TITLE (FLOATING 1 or 0).
window_shape() {
    _ql_as timeout 10 swaymsg -s "$SWAYSOCK" -t get_tree -r | "$QL_PYTHON" -c '
import json, sys
def walk(n, floating):
    if n.get("pid") and n.get("name") == sys.argv[1]:
        r = n["rect"]
        print(int(floating), r["width"], r["height"])
        sys.exit(0)
    for c in n.get("nodes", []):
        walk(c, floating)
    for c in n.get("floating_nodes", []):
        walk(c, True)
walk(json.load(sys.stdin), False)
sys.exit(1)' "$1"
}

# at_own_size ROW TITLE: choosing ROW opens the window TITLE with the keyboard focus, floating
# and smaller than half the first output each way; Escape closes it.
at_own_size() {
    local floating w h
    sni click "$ITEM" "$1" || ql_fail "the click on $1 was refused"
    ql_wait_until 10 ql_sway_focused_is "$2" || ql_fail "no '$2' with the keyboard focus: $(ql_sway_windows)"
    read -r floating w h < <(window_shape "$2") || ql_fail "'$2' is not in sway's tree"
    ql_log "'$2': floating $floating, ${w}x${h}"
    [[ -n ${QL_SHOTS:-} ]] && ql_wl_screenshot "$QL_SHOTS/$(tr -c 'A-Za-z0-9\n' _ <<<"$2").png"
    (( floating == 1 )) || ql_fail "'$2' is tiled (${w}x${h}), not floating"
    (( w > 100 && w < 640 && h > 60 && h < 400 )) || ql_fail "'$2' is ${w}x${h}, not its own size"
    ql_wl_key Escape
    ql_wait_until 10 ql_sway_window_gone "$2" || ql_fail "Escape did not close '$2'"
}

at_own_size "Set Delay" "Quietlight - Set Delay"
at_own_size "Set Opacity" "Quietlight - Set Opacity"
at_own_size "About Quietlight" "About Quietlight"

sni click "$ITEM" "Français" || ql_fail "the click on Français was refused"
at_own_size "Régler le délai" "Quietlight - Régler le délai"
at_own_size "Régler l’opacité" "Quietlight - Régler l’opacité"
at_own_size "À propos de Quietlight" "À propos de Quietlight"

sni click "$ITEM" "Quitter" || ql_fail "the click on Quitter was refused"
rc=0; ql_app_wait_exit 10 || rc=$?
(( rc == 0 )) || ql_fail "Quit ended the program with status $rc"
