# shellcheck shell=bash
#
# X11 desktop harness, as a desktop of the hooks' table (desktop_hooks.sh): the X desktop of
# harness.sh on Xorg's dummy driver with two monitors of different sizes side by side, white,
# with trayer, openbox and xcompmgr, on a private session bus. Keys and the pointer's motion
# come through xdotool (XTEST), each timed by the X server's idle counter, the one the program
# reads; pixels are read by xprobe, screenshots taken by ImageMagick.
#
#     source "$(dirname "$0")/lib/x11_harness.sh"
#     ql_wl_start
#     ql_app_start
#
# Outputs: DUMMY0 1280x800 at 0,0 and DUMMY1 1024x768 at 1280,0, in a screen of 2304x800.

: "${QL_SCREEN:=2304x800x24}"
QL_TEST_NAME=${QL_TEST_NAME:-$(basename "${BASH_SOURCE[1]:-$0}" .sh)}
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
source "$(dirname "${BASH_SOURCE[0]}")/desktop_hooks.sh"

QL_WL_COMPOSITOR=x11
QL_X11_OUTPUTS=("DUMMY0 1280 800 0 0" "DUMMY1 1024 768 1280 0")
# When the X server counted the latest input of the hooks (µs since the epoch).
_QL_X11_COUNTED_US=
# The pointer goes back and forth, so that it never runs into an edge of the screen.
_QL_X11_STEP=7

# ql_wl_start: the X desktop with its two monitors; returns once the screen reads white.
_ql_x11_start() {
    ql_desktop_start --monitors --tray --wm --compositor
    local o name w h x y
    for o in "${QL_X11_OUTPUTS[@]}"; do
        read -r name w h x y <<<"$o"
        ql_monitor "$name" "${w}x${h}+${x}+${y}"
    done
}

# The time the X server last saw input, by the idle counter the program reads; the input
# just given must be in it.
_ql_x11_count_input() {
    _QL_X11_COUNTED_US=$("$QL_PYTHON" "$QL_HARNESS_DIR/../fixtures/core_last_input.py") ||
        { ql_log "cannot read the X idle time"; return 1; }
    local ago=$(( ${EPOCHREALTIME/[.,]/} - _QL_X11_COUNTED_US ))
    (( ago < 2000000 )) || { ql_log "the X server did not count the $1 as input (idle ${ago} us)"; return 1; }
}

# ql_wl_key NAME: the press is what the program wakes at, so it is timed before the release.
_ql_x11_key() {
    timeout 10 xdotool keydown "$1" || return 1
    _ql_x11_count_input "key $1" || { timeout 10 xdotool keyup "$1"; return 1; }
    timeout 10 xdotool keyup "$1"
}

_ql_x11_motion() {
    timeout 10 xdotool mousemove_relative --sync -- "$_QL_X11_STEP" "$_QL_X11_STEP" || return 1
    _QL_X11_STEP=$(( -_QL_X11_STEP ))
    _ql_x11_count_input "pointer motion"
}

_ql_x11_input_counted() {
    [[ -n $_QL_X11_COUNTED_US ]] && printf '%s\n' "$_QL_X11_COUNTED_US"
}

_ql_x11_screenshot() { ql_screenshot "$1"; }

# ql_wl_sampler MS POINT...: xprobe reads every point from one connection every few
# milliseconds.
_ql_x11_sampler() {
    local ms=$1 xy; shift
    mapfile -t xy < <(ql_layout_points QL_X11_OUTPUTS "$@")
    # shellcheck disable=SC2034,SC2206  # for the tests; "X Y" into two words
    QL_WL_SAMPLER=("$QL_XPROBE" sample "$ms" ${xy[*]})
}
