#!/bin/bash
# Quit with two of the program's dialogs open at once, one's loop running inside the other's:
# Quit from the menu, `quietlight --quit` and a session end (SIGTERM) each close both and end
# the program with status 0, its settings file written and its socket gone. Choosing "Set
# Delay" or "Set Opacity" again while its prompt is open brings that prompt forward instead of
# opening a second one.

source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/tray_lib.sh"

"$QL_PYTHON" -c 'import Xlib, gi' 2>/dev/null || ql_skip "$QL_PYTHON lacks Xlib or gi"

DELAY="Quietlight - Set Delay"
OPACITY="Quietlight - Set Opacity"
ABOUT="About Quietlight"

ql_desktop_start --tray --wm
socket=$XDG_RUNTIME_DIR/quietlight-$(id -un)

count_windows() { local ids; ids=$(ql_find_window "^$1\$" --visible) || { echo 0; return; }; wc -l <<<"$ids"; }

# open_dialog ROW TITLE: choose ROW; the dialog TITLE opens with the keyboard focus.
open_dialog() {
    tray_choose "$1"
    tray_dialog "$2" >/dev/null || ql_fail "no '$2' after choosing row $1"
}

# ---- a second "Set Delay" (or "Set Opacity") brings the open prompt forward
tray_start
for row_title in "$TRAY_SET_DELAY:$DELAY" "$TRAY_SET_OPACITY:$OPACITY"; do
    row=${row_title%%:*} title=${row_title#*:}
    open_dialog "$row" "$title"
    prompt=$(ql_find_window "^$title\$" --visible)
    # Another program's window takes the focus, over the prompt.
    ql_spawn other xmessage -geometry 600x400+200+150 "another program"
    other=$(ql_wait_window 20 '^xmessage$' --visible) || ql_fail "xmessage did not show"
    timeout 10 xdotool windowactivate --sync "$other"
    tray_choose "$row"
    ql_wait_until 10 _tray_mapped_focused "$prompt" ||
        ql_fail "choosing '$title' again did not bring its prompt forward (focus on $(xdotool getwindowfocus))"
    n=$(count_windows "$title")
    (( n == 1 )) || ql_fail "choosing '$title' again left $n of its prompts"
    ql_process_stop other || true
    xdotool key Escape
    ql_wait_until 10 tray_gone "$prompt" || ql_fail "Escape did not close '$title'"
done
tray_term

# ---- two dialogs open, then each way of ending
# end_with HOW: Quit from the menu, --quit, or SIGTERM; the program ends with status 0 within
# 10 s, its file rewritten, its socket gone, no dialog left.
end_with() {
    local rc=0
    touch -d '2001-01-01' "$(tray_ini)"
    case $1 in
        menu) tray_choose "$TRAY_QUIT" ;;
        --quit)
            timeout 10 "$QL_APP" --quit || rc=$?
            (( rc == 0 )) || ql_fail "--quit with two dialogs open ended $rc" ;;
        SIGTERM) kill -TERM "$QL_APP_PID" ;;
    esac
    ql_app_wait_exit 10 || rc=$?
    (( rc == 0 )) || ql_fail "$1 with two dialogs open: status $rc (124: still running)"
    [[ $(stat -c %Y "$(tray_ini)") -gt $(date -d '2001-01-02' +%s) ]] ||
        ql_fail "$1 with two dialogs open did not write the settings file"
    [[ ! -e $socket ]] || ql_fail "$1 with two dialogs open left the socket $socket"
    [[ $(count_windows "$DELAY") == 0 && $(count_windows "$ABOUT") == 0 ]] ||
        ql_fail "$1 left a dialog on screen"
}

for second in "$TRAY_SET_OPACITY:$OPACITY" "$TRAY_ABOUT:$ABOUT"; do
    for how in menu --quit SIGTERM; do
        ql_log "---- Set Delay, then '${second#*:}', then $how"
        tray_start
        open_dialog "$TRAY_SET_DELAY" "$DELAY"
        open_dialog "${second%%:*}" "${second#*:}"
        end_with "$how"
    done
done
