#!/bin/bash
# Input that ends the dimming still reaches the program the user was working
# in: the overlay takes no keyboard focus when it appears, and what the user
# types on the dimmed screen lands, complete and in order, in the window that
# had the focus. The overlay goes at the first key.

source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"

"$QL_PYTHON" -c 'import gi; gi.require_version("Gtk", "3.0"); from gi.repository import Gtk' \
    2>/dev/null || ql_skip "$QL_PYTHON lacks GTK bindings"

ql_desktop_start --tray --wm --compositor
core_write "$(core_user_ini)" '[NPrefs/app_ints]' '0=10' '1=200'

ql_spawn editor "$QL_PYTHON" "$CORE_FIXTURES/core_text_window.py" "Editor"
log=$QL_SANDBOX/logs/editor.out
ql_wait_until 20 grep -qx ready "$log" || ql_fail "the text window did not get the focus"

core_start
editor_text() { sed -n 's/^text=//p' "$log" | tail -n 1; }

# Typed while dimmed, after automatic dimming and (later) after "Dim Now" from
# the keyboard would be the same path; automatic dimming is the common one.
x=400
for word in abc xyz; do
    x=$(( x + 40 ))
    core_input move "$x" 500
    core_expect_shown 10 12.5
    # The overlay must not have taken the focus from the editor.
    focus=$(xdotool getwindowfocus getwindowname 2>/dev/null || true)
    [[ $focus == Editor ]] || ql_fail "the focus moved to '$focus' when the screen dimmed"
    before=$(editor_text)
    timeout 10 xdotool type --delay 60 -- "$word"
    ql_wait_until 3 ! core_overlay_shown || ql_fail "overlay still shown after typing"
    ql_wait_until 3 eval '[[ $(editor_text) == "${before}${word}" ]]' ||
        ql_fail "the editor holds '$(editor_text)' after typing '$word' on the dimmed screen, expected '${before}${word}'"
done
