#!/bin/bash
# "Set Delay" and "Set Opacity": values out of range, empty or not numbers are
# refused with a message and the prompt comes back holding what was entered;
# the field takes only as many digits as the range needs, typed or pasted;
# cancelling keeps everything as it was; accepted values (leading zeros
# allowed) are stored and take effect: the overlay's next showing has the new
# opacity, and the new delay counts from the last input. Quit with a prompt, its error box or
# the about box open ends the program as at any other time.

source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/tray_lib.sh"

"$QL_PYTHON" -c 'import Xlib, gi' 2>/dev/null || ql_skip "$QL_PYTHON lacks Xlib or gi"

DELAY="Quietlight - Set Delay"
OPACITY="Quietlight - Set Opacity"

# open_prompt ROW TITLE CURRENT: choose the row; its prompt shows CURRENT.
open_prompt() {
    tray_choose "$1"
    prompt=$(tray_dialog "$2") || ql_fail "no '$2' prompt"
    tray_entry_text_is "$3" || ql_fail "'$2' opened with another value than $3"
    # At the size its contents need, as on a tiling compositor.
    local w h
    read -r w h < <(xdotool getwindowgeometry --shell "$prompt" |
                    awk -F= '/^WIDTH/ { w = $2 } /^HEIGHT/ { h = $2 } END { print w, h }')
    (( w < 600 && h < 250 )) || ql_fail "'$2' opened at ${w}x${h}, larger than its contents"
}

# enter TEXT: replace the prompt's text by typing TEXT, press OK (Return).
enter() {
    xdotool key --delay 40 ctrl+a BackSpace
    [[ -z $1 ]] || tray_type "$1"
    xdotool key Return
}

# refused TEXT SHOWN: TEXT is typed and OK pressed; the error box comes, and
# then the prompt again holding SHOWN.
refused() {
    enter "$1"
    tray_expect_refused "$prompt" Error
    tray_entry_text_is "$2" || ql_fail "after refusing '$1' the prompt does not hold '$2'"
}

# paste TEXT: another program puts TEXT on the clipboard; paste it over the
# prompt's text.
paste() {
    tray_clipboard_set "$1"
    xdotool key --delay 40 ctrl+a ctrl+v
}

accepted() {
    enter "$1"
    ql_wait_until 10 tray_gone "$prompt" || ql_fail "'$1' was not accepted"
}

cancel() {
    xdotool key Escape
    ql_wait_until 10 tray_gone "$prompt" || ql_fail "Escape did not close the prompt"
}

centre_near() { ql_pixel_near $(( QL_SCREEN_W / 2 )) $(( QL_SCREEN_H / 2 )) "$1" 4; }

# dim_reads GREY: "Dim Now" darkens the white desktop to GREY (255 - opacity).
dim_reads() {
    tray_choose "$TRAY_DIM_NOW"
    ql_wait_until 10 tray_overlay_mapped || ql_fail "Dim Now did not dim"
    ql_wait_until 10 centre_near "$1" ||
        ql_fail "the dimmed screen reads $(ql_pixel $(( QL_SCREEN_W / 2 )) $(( QL_SCREEN_H / 2 ))), expected about $1"
    tray_expect_dim_kept 0.5
    tray_expect_undim_by_input ql_pointer_move $(( 100 + $1 )) 100
}

ql_desktop_start --tray --wm --compositor

# ---- refusals, then cancel: nothing changes
tray_start
open_prompt "$TRAY_SET_DELAY" "$DELAY" 600
refused 9 9
refused 3601 3601
enter ""
tray_expect_refused "$prompt" Error
# Four digits at most: a fifth cannot be typed, nor a number past 32 bits.
xdotool key ctrl+a
tray_type 12345
tray_entry_text_is 1234 || ql_fail "a fifth digit went into the delay"
refused 99999999999 9999
# Pasted text escapes the typing filter: the check on OK refuses it, in a
# message over the prompt, which stays.
paste a4b
xdotool key Return
box=$(tray_dialog "Validation conflict") || ql_fail "pasted letters were not refused"
ql_assert ql_window_mapped "$prompt"
xdotool key Return
ql_wait_until 10 tray_gone "$box" || ql_fail "the validation message did not close"
ql_wait_until 10 _tray_mapped_focused "$prompt" || ql_fail "the prompt lost the focus"
# (The helper no longer serving the clipboard, what is read is the prompt's.)
ql_process_stop clipboard
tray_entry_text_is a4b || ql_fail "the prompt lost the pasted text"
# A pasted number past 32 bits (it would wrap to 10) does not fit either:
# refused, never taken as some other value.
paste 4294967306
ql_process_stop clipboard
xdotool key Return
tray_expect_refused "$prompt" Error
cancel
open_prompt "$TRAY_SET_DELAY" "$DELAY" 600
cancel

open_prompt "$TRAY_SET_OPACITY" "$OPACITY" 200
refused 99 99
refused 256 256
xdotool key ctrl+a
tray_type 1000
tray_entry_text_is 100 || ql_fail "a fourth digit went into the opacity"
cancel
open_prompt "$TRAY_SET_OPACITY" "$OPACITY" 200
cancel

ql_assert ql_app_running
tray_term
tray_expect_ini NPrefs/app_ints 0 600
tray_expect_ini NPrefs/app_ints 1 200

# ---- accepted values
tray_start
dim_reads 55

# The range's ends, typed past the field's length (1000 goes in as 100).
open_prompt "$TRAY_SET_OPACITY" "$OPACITY" 200
accepted 1000
open_prompt "$TRAY_SET_OPACITY" "$OPACITY" 100
accepted 255
open_prompt "$TRAY_SET_OPACITY" "$OPACITY" 255
accepted 150
dim_reads 105

open_prompt "$TRAY_SET_DELAY" "$DELAY" 600
accepted 12345
open_prompt "$TRAY_SET_DELAY" "$DELAY" 1234
accepted 0600
open_prompt "$TRAY_SET_DELAY" "$DELAY" 600
accepted 10
# No input from here on: the screen dims 10 s after the Return.
typed=${EPOCHREALTIME/[.,]/}
ql_wait_until 40 tray_overlay_mapped || ql_fail "no dimming with the new 10 s delay"
waited=$(( ${EPOCHREALTIME/[.,]/} - typed ))
(( waited >= 9000000 )) || ql_fail "dimmed $(( waited / 1000 )) ms after the last input, before the 10 s delay"
tray_expect_undim_by_input xdotool key shift

tray_term
tray_expect_ini NPrefs/app_ints 0 10
tray_expect_ini NPrefs/app_ints 1 150


# ---- Quit while a dialog is open (a prompt, its error box, the about box): the dialog goes as if
# cancelled, and the program ends with status 0, its file written afresh.
# quit_now: Quit from the menu; the program ends at once with status 0 and rewrites its file.
quit_now() {
    local rc=0
    touch -d '2001-01-01' "$(tray_ini)"
    tray_choose "$TRAY_QUIT"
    ql_app_wait_exit 10 || rc=$?
    (( rc == 0 )) || ql_fail "Quit with a dialog open: status $rc (124: still running)"
    [[ $(stat -c %Y "$(tray_ini)") -gt $(date -d '2001-01-02' +%s) ]] ||
        ql_fail "Quit with a dialog open did not write the settings file"
}
tray_start
open_prompt "$TRAY_SET_DELAY" "$DELAY" 10
xdotool key --delay 40 ctrl+a BackSpace
tray_type 20
quit_now
tray_expect_ini NPrefs/app_ints 0 10

tray_start
open_prompt "$TRAY_SET_OPACITY" "$OPACITY" 150
enter 99
tray_dialog Error >/dev/null || ql_fail "no error box for an opacity of 99"
quit_now
tray_expect_ini NPrefs/app_ints 1 150

tray_start
tray_choose "$TRAY_ABOUT"
tray_dialog "About Quietlight" >/dev/null || ql_fail "no about box"
quit_now
