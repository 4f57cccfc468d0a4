#!/bin/bash
# An input at the instant the idle delay passes lights the screen: with a 10 s delay, pointer
# motions a few milliseconds after the X server's idle alarm (one a trial, a different offset
# each, from 2 to 14 ms, while the program is reading the idle time and dimming) each leave the
# screen lit within moments, never dimmed until a further input. Runs on Xvfb under openbox with
# a compositor.

source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"

"$QL_PYTHON" -c 'import Xlib' 2>/dev/null || ql_skip "$QL_PYTHON lacks Xlib"

ql_desktop_start --tray --wm --compositor
core_write "$(core_global_ini)" '[NPrefs/app_ints]' '0=10'
core_start

# lit_after_input: the overlay, if the dimming began at all, is gone within 2.6 s of the input
# and does not come back (it is mapped within milliseconds of the alarm, so well within 0.6 s).
lit_after_input() {
    ql_wait_until 2.6 ! core_overlay_shown || return 1
    if ql_wait_until 0.6 core_overlay_shown; then
        ql_wait_until 2.6 ! core_overlay_shown || return 1
    fi
}

stayed=()
for offset in 2 3 4 5 6 7 8 9 10 11 12 14; do
    sent=$(timeout 20 "$QL_PYTHON" "$CORE_FIXTURES/core_input_at_delay.py" 10000 "$offset" 400 300) ||
        ql_fail "the timed motions were not sent"
    if lit_after_input; then
        ql_log "a motion ${sent} ms after the delay: lit"
    else
        ql_log "a motion ${sent} ms after the delay: the screen stayed dimmed"
        stayed+=("$sent")
    fi
done
(( ${#stayed[@]} == 0 )) ||
    ql_fail "the screen stayed dimmed after a motion ${stayed[*]} ms after the delay (of 12 trials)"
core_stop_with TERM
core_no_assertions
