#!/bin/bash
# On sway, with the menu offered over StatusNotifierItem: Quit with two of the program's
# dialogs open at once (two prompts, a prompt and the about box), from the menu, by
# `quietlight --quit` or by a session end (SIGTERM), closes both and ends the program with
# status 0, its settings file written and its socket gone. A second "Set Delay" while its prompt
# is open leaves that one prompt; a second "Help" asks sway to activate the open help window.

source "$(dirname "$0")/lib/sway_harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"
source "$(dirname "$0")/fixtures/sway_tray_lib.sh"

_ql_need waybar gdbus
"$QL_PYTHON" -c 'import dbus' 2>/dev/null || ql_skip "$QL_PYTHON lacks dbus"

DELAY="Quietlight - Set Delay"
OPACITY="Quietlight - Set Opacity"
ABOUT="About Quietlight"
HELP="Quietlight Help"

ql_wl_start
ql_sway_waybar
ql_sway_keyboard
socket=$XDG_RUNTIME_DIR/quietlight-$(_ql_as id -un)

# start: the program, its item registered with waybar (ITEM).
start() {
    ql_app_start
    ITEM=$(ql_wait_output 30 program_item) || ql_fail "the program's item is not registered with waybar"
}

count_windows() { ql_sway_windows | awk -F '\t' -v t="$1" '$2 == t { n++ } END { print n + 0 }'; }

# choose ENTRY TITLE: the menu's ENTRY opens the window TITLE with the keyboard focus.
choose() {
    sni click "$ITEM" "$1" || ql_fail "the click on $1 was refused"
    ql_wait_until 10 ql_sway_focused_is "$2" || ql_fail "no '$2' with the keyboard focus: $(ql_sway_windows)"
}

# ---- a second "Set Delay" leaves the one prompt; a second "Help" activates the open viewer
start
choose "Set Delay" "$DELAY"
sni click "$ITEM" "Set Delay" || ql_fail "the second click on Set Delay was refused"
# The menu's commands are carried out in order: once About shows, the second Set Delay is done.
choose "About Quietlight" "$ABOUT"
n=$(count_windows "$DELAY")
(( n == 1 )) || ql_fail "a second Set Delay left $n delay prompts: $(ql_sway_windows)"
ql_wl_key Escape
ql_wait_until 10 ql_sway_window_gone "$ABOUT" || ql_fail "Escape did not close the about box"
ql_wl_key Escape
ql_wait_until 10 ql_sway_window_gone "$DELAY" || ql_fail "Escape did not close the delay prompt"

sni click "$ITEM" "_Help" || ql_fail "the click on Help was refused"
ql_wait_until 15 ql_sway_focused_is "$HELP" || ql_fail "Help showed no focused '$HELP': $(ql_sway_windows)"
# Another window takes the focus: the prompt, which floats over the help window.
choose "Set Opacity" "$OPACITY"
# sway's default for an activation is to mark the window urgent; told to focus it, the focus
# shows that the request came with a token sway accepted.
ql_swaymsg focus_on_window_activation focus || ql_fail "sway refused focus_on_window_activation"
sni click "$ITEM" "_Help" || ql_fail "the second click on Help was refused"
ql_wait_until 10 ql_sway_focused_is "$HELP" ||
    ql_fail "a second Help did not activate the open help window: $(ql_sway_windows)"
n=$(count_windows "$HELP")
(( n == 1 )) || ql_fail "a second Help left $n help windows"
ql_app_stop 10 || ql_fail "SIGTERM ended the program with status $?"

# ---- two dialogs open, then each way of ending
# end_with HOW: Quit from the menu, --quit or SIGTERM; the program ends with status 0 within
# 10 s, its file rewritten, its socket gone, no dialog left.
end_with() {
    local rc=0 ini
    ini=$(core_user_ini)
    _ql_as touch -d '2001-01-01' "$ini"
    case $1 in
        menu) sni click "$ITEM" "Quit" || ql_fail "the click on Quit was refused" ;;
        --quit)
            _ql_as timeout 10 "$QL_APP" --quit || rc=$?
            (( rc == 0 )) || ql_fail "--quit with two dialogs open ended $rc" ;;
        SIGTERM) kill -TERM "$QL_APP_PID" ;;
    esac
    ql_app_wait_exit 10 || rc=$?
    (( rc == 0 )) || ql_fail "$1 with two dialogs open: status $rc (124: still running)"
    [[ $(stat -c %Y "$ini") -gt $(date -d '2001-01-02' +%s) ]] ||
        ql_fail "$1 with two dialogs open did not write the settings file"
    [[ ! -e $socket ]] || ql_fail "$1 with two dialogs open left the socket $socket"
    ql_wait_until 5 ql_sway_window_gone "$DELAY" || ql_fail "$1 left the delay prompt on screen"
}

for second in "Set Opacity:$OPACITY" "About Quietlight:$ABOUT"; do
    for how in menu --quit SIGTERM; do
        ql_log "---- Set Delay, then '${second#*:}', then $how"
        start
        choose "Set Delay" "$DELAY"
        choose "${second%%:*}" "${second#*:}"
        end_with "$how"
    done
done
