#!/bin/bash
# The toolkit forced to X11 (GDK_BACKEND=x11, as some users set for every
# program) on sway with its XWayland: an X window there is managed like any
# other (one workspace, no input need reach it), so the overlay is a
# layer-shell surface all the same, and the program says so. Idle dimming
# covers both outputs and a key lifts it at once: never a screen that input
# cannot bring back.

# shellcheck disable=SC2119  # optional arguments left out on purpose

source "$(dirname "$0")/lib/sway_harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"
source "$(dirname "$0")/fixtures/wayland_lib.sh"

DIM_LOW=10 DIM_HIGH=12.5 UNDIM_HIGH=1.5

# shellcheck disable=SC2034  # read by ql_wl_start
QL_SWAY_XWAYLAND=force
ql_wl_start
DISPLAY=$(ql_sway_x_display) || ql_fail "no XWayland to force the toolkit onto"
export DISPLAY GDK_BACKEND=x11
ql_log "the program starts with GDK_BACKEND=x11 DISPLAY=$DISPLAY"
core_write "$(core_user_ini)" '[NPrefs/app_ints]' '0=10' '1=200'
ql_wayland_own "$HOME"
ql_app_start

LINE="quietlight desktop: Wayland session (Wayland display, GDK_BACKEND=x11 set aside for the overlay); overlay: layer-shell surfaces; idle time: org_kde_kwin_idle"
ql_wait_until 15 grep -q -F -x "$LINE" "$QL_APP_ERR" ||
    ql_fail "no line naming the backends: $(cat "$QL_APP_ERR")"

POINTS=("HEADLESS-1 640 400" "HEADLESS-1 5 5" "HEADLESS-1 1275 795" "HEADLESS-2 512 384" "HEADLESS-2 1019 763")
LIT=("HEADLESS-1 640 400" "HEADLESS-2 512 384")
all_lit() { ql_wayland_covered "$WAYLAND_LIT" 3 "${LIT[@]}"; }

for round in 1 2; do
    wayland_input ql_wl_key space
    wayland_expect_idle_dimming "$DIM_LOW" "$DIM_HIGH" "${POINTS[0]}" "${POINTS[@]}"
    wayland_input ql_wl_key space
    ql_wait_until "$UNDIM_HIGH" all_lit ||
        ql_fail "a key did not lift the overlay (round $round): $(wayland_greys "${LIT[@]}")"
done

core_stop_with TERM
core_no_assertions
core_no_toolkit_warnings
