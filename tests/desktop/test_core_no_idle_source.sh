#!/bin/bash
# On a display server that cannot tell the idle time (no screen-saver
# extension, no GNOME idle monitor), the screen is never dimmed on a guess,
# the line naming the backends says so, and "Dim Now" keeps the overlay until
# input reaches the program: the overlay covers the screen, so a pointer move
# or a click arrives at it.

source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/tray_lib.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"

"$QL_PYTHON" -c 'import Xlib, gi' 2>/dev/null || ql_skip "$QL_PYTHON lacks Xlib or gi"

export QL_XVFB_ARGS="-extension MIT-SCREEN-SAVER"
ql_desktop_start --tray --wm
if xdpyinfo -queryExtensions | grep -q MIT-SCREEN-SAVER; then
    ql_fail "the X server still offers the screen-saver extension"
fi
tray_write_ini "[NPrefs/app_ints]" "0=10"
tray_start
grep -q -x -F "quietlight desktop: X11 session; overlay: X11 windows; idle time: none (the X server has no screen-saver extension)" "$QL_APP_ERR" ||
    ql_fail "the line naming the backends does not say there is no idle source: $(cat "$QL_APP_ERR")"

# Past the delay without input, nothing dims.
if ql_wait_until 13 tray_overlay_mapped; then
    ql_fail "dimmed without knowing the idle time"
fi

# "Dim Now" stays, then a pointer move ends it; again, and a click ends it.
for input in "ql_pointer_move 200 300" "xdotool click 1"; do
    tray_choose "$TRAY_DIM_NOW"
    tray_expect_dim_kept 3
    # shellcheck disable=SC2086  # a command and its arguments
    tray_expect_undim_by_input $input
done
tray_term
core_no_assertions
