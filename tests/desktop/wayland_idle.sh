#!/bin/bash
# Idle dimming on each Wayland desktop, the same scenario on every compositor of the table
# below (one ctest test per row, desktop.wayland_idle_NAME; usage: wayland_idle.sh NAME):
# from a first start (no settings file of the user's; an all-users file gives a 10 s delay),
# the program names the backends it chose for that desktop in one line; after a key through
# the compositor's seat, every point of every output turns black at the default opacity 10 to
# 11.5 s later, and the next key takes the overlay away at once; so does a pointer motion after
# the next full delay, and it dims again after another; SIGTERM while dimmed ends the program
# with its settings written (the opacity; the delay, equal to the all-users value, is left to
# that file) and the outputs lit, with no assertion and no toolkit warning on the way.
# What only one desktop has is tested beside it (test_wayland_dimming.sh on sway,
# test_wayland_kwin.sh, test_gnome_wayland.sh).

# shellcheck disable=SC2119  # optional arguments left out on purpose

# row NAME UNDIM_BOUND DESKTOP_LINE POINT...: a compositor (its harness lib/NAME_harness.sh);
# the seconds within which input lifts the overlay; the line naming the backends (after
# "quietlight desktop: "); the points read, "OUTPUT X Y" in output coordinates, the first of
# each output also read lit, the very first timing the dimming.
ROW=
row() {
    [[ $1 == "${COMPOSITOR:-}" ]] || return 0
    ROW=$1 UNDIM_HIGH=$2 DESKTOP_LINE=$3
    shift 3
    POINTS=("$@")
}
COMPOSITOR=${1:-}

row sway 1.5 "Wayland session (Wayland display); overlay: layer-shell surfaces; idle time: org_kde_kwin_idle" \
    "HEADLESS-1 640 400" "HEADLESS-1 5 5" "HEADLESS-1 1275 795" "HEADLESS-2 512 384" "HEADLESS-2 1019 763"
row kwin 1.5 "Wayland session (Wayland display); overlay: layer-shell surfaces; idle time: ext-idle-notify-v1" \
    "Virtual-0 512 384" "Virtual-0 3 3" "Virtual-0 1020 764" "Virtual-1 512 384" "Virtual-1 3 3" "Virtual-1 1020 764"
# (GNOME: away from the top bar and the notification banners.)
row gnome 2.5 "Wayland session (through XWayland); overlay: X11 windows; idle time: org.gnome.Mutter.IdleMonitor" \
    "screen 640 400" "screen 8 792" "screen 1272 792" "screen 1272 100"

[[ -n $ROW ]] || { echo "usage: wayland_idle.sh COMPOSITOR (sway, kwin or gnome)" >&2; exit 2; }
# shellcheck disable=SC2034  # read by the harness
QL_TEST_NAME=wayland_idle_$ROW
# shellcheck disable=SC1090  # the row's harness
source "$(dirname "$0")/lib/${ROW}_harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"
source "$(dirname "$0")/fixtures/wayland_lib.sh"

# Seconds after the last input: the idle source's alarm fires at the delay itself; the upper
# bound allows 1.5 s for a loaded machine and the screenshots' own time.
DIM_LOW=10 DIM_HIGH=11.5

# The points read lit: the first of each output.
LIT=()
declare -A seen=()
for p in "${POINTS[@]}"; do
    [[ -n ${seen[${p%% *}]:-} ]] && continue
    seen[${p%% *}]=1
    LIT+=("$p")
done

all_lit() { ql_wayland_covered "$WAYLAND_LIT" 3 "${LIT[@]}"; }
expect_idle_dimming() { wayland_expect_idle_dimming "$DIM_LOW" "$DIM_HIGH" "${POINTS[0]}" "${POINTS[@]}"; }
# expect_undimmed WHAT: lit within the bound after the input just made.
expect_undimmed() {
    ql_wait_until "$UNDIM_HIGH" all_lit || ql_fail "$1 did not undim: $(wayland_greys "${LIT[@]}")"
}

ql_wl_start
# A first start: no settings file of the user's; an all-users file gives only the delay, so
# the opacity is the default one.
core_write "$(core_global_ini)" '[NPrefs/app_ints]' '0=10'
[[ ! -e $(core_user_ini) ]] || ql_fail "a settings file exists before the first start"
# Input first: a compositor that tells the idle time (GNOME) has been idle since it started.
wayland_input ql_wl_key space
ql_app_start

chosen() { grep -q -F -x "quietlight desktop: $DESKTOP_LINE" "$QL_APP_ERR"; }
ql_wait_until 15 chosen || ql_fail "no line naming the backends: $(cat "$QL_APP_ERR")"

# ---- a key press undims at once
wayland_input ql_wl_key space
expect_idle_dimming
wayland_input ql_wl_key space
expect_undimmed "a key"

# ---- so does a pointer motion, after the full delay again; then it dims once more
expect_idle_dimming
wayland_input ql_wl_motion
expect_undimmed "a pointer motion"
expect_idle_dimming

# ---- SIGTERM while dimmed
core_stop_with TERM
core_ini_sound "$(core_user_ini)"
core_ini_expect NPrefs/app_ints/1 200
core_ini_absent NPrefs/app_ints/0
ql_wait_until 3 all_lit || ql_fail "the overlay outlived the program: $(wayland_greys "${LIT[@]}")"
core_no_assertions
core_no_toolkit_warnings
