# shellcheck shell=bash
#
# Wayland desktop harness: the installed program on a headless sway (two
# outputs, white background, no XWayland) on a private D-Bus session bus,
# in the sandbox of harness.sh. sway refuses to run as root: when the tests
# run as root, everything of the desktop runs as an ordinary test user that
# is created when missing, with the sandbox handed over to it
# (wayland_session.sh).
#
#     source "$(dirname "$0")/lib/sway_harness.sh"
#     ql_wl_start
#     ql_app_start
#     ql_wait_until 15 ql_sway_grey_near HEADLESS-1 100 100 55 3 || ql_fail ...
#
# Outputs: HEADLESS-1 1280x800 at 0,0 and HEADLESS-2 1024x768 at 1280,0.
# QL_SWAY_XWAYLAND=force before ql_wl_start gives sway its XWayland at once
# (ql_sway_x_display names it). Keys come through wtype, the pointer's motion
# through sway's seat command, screenshots from grim.

QL_TEST_NAME=${QL_TEST_NAME:-$(basename "${BASH_SOURCE[1]:-$0}" .sh)}
source "$(dirname "${BASH_SOURCE[0]}")/wayland_session.sh"

QL_WL_COMPOSITOR=sway _QL_WL_PROCESS=sway

QL_SWAY_OUTPUTS=("HEADLESS-1 1280 800 0 0" "HEADLESS-2 1024 768 1280 0")

_ql_sway_config() {
    local conf=$QL_SANDBOX/desktop/sway.conf o name w h x y
    {
        for o in "${QL_SWAY_OUTPUTS[@]}"; do
            read -r name w h x y <<<"$o"
            printf 'output %s resolution %dx%d position %d %d\n' "$name" "$w" "$h" "$x" "$y"
        done
        printf 'output * bg #ffffff solid_color\n'
        printf 'xwayland %s\n' "${QL_SWAY_XWAYLAND:-disable}"
        printf 'default_border none\nfocus_follows_mouse no\n'
    } >"$conf"
    printf '%s\n' "$conf"
}

_ql_sway_ipc() {
    local s
    for s in "$XDG_RUNTIME_DIR"/sway-ipc.*.sock; do
        [[ -S $s ]] && { printf '%s\n' "$s"; return 0; }
    done
    return 1
}

# ql_swaymsg ARGS...: a sway command (bounded).
ql_swaymsg() { _ql_as timeout 10 swaymsg -s "$SWAYSOCK" "$@" >/dev/null; }

# ql_sway_outputs: "NAME WIDTH HEIGHT X Y" of each active output.
ql_sway_outputs() {
    _ql_as timeout 10 swaymsg -s "$SWAYSOCK" -t get_outputs -r |
        "$QL_PYTHON" -c 'import json,sys
for o in json.load(sys.stdin):
    if o.get("active"):
        r=o["rect"]; print(o["name"], r["width"], r["height"], r["x"], r["y"])'
}

# ql_wl_start: the user's session bus and headless sway with its two
# outputs painted white; returns once both outputs read white.
_ql_sway_start() {
    _ql_need sway swaymsg swaybg grim wtype
    ql_wayland_session_start
    _QL_GREYS_READER=_ql_sway_greys
    _ql_sway_compositor_start
}

# ql_sway_start_again: once sway has ended (stopped or killed), a new one in
# the same session; what a killed one left in the runtime folder goes first.
ql_sway_start_again() {
    ql_process_stop sway 5 || true
    rm -f "$XDG_RUNTIME_DIR"/sway-ipc.*.sock "$XDG_RUNTIME_DIR"/wayland-[0-9]*
    _ql_sway_compositor_start
}

_ql_sway_compositor_start() {
    local conf
    conf=$(_ql_sway_config)
    _ql_start sway env WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
        WLR_HEADLESS_OUTPUTS=2 sway -c "$conf"
    local sock
    sock=$(ql_wait_output 30 _ql_wayland_socket) || ql_fail "sway did not open its Wayland socket"
    export WAYLAND_DISPLAY=$sock
    SWAYSOCK=$(ql_wait_output 15 _ql_sway_ipc) || ql_fail "sway has no IPC socket"
    export SWAYSOCK
    local o name w h x y
    for o in "${QL_SWAY_OUTPUTS[@]}"; do
        read -r name w h x y <<<"$o"
        ql_wait_until 20 ql_sway_grey_near "$name" $(( w / 2 )) $(( h / 2 )) 255 2 ||
            ql_fail "output $name is not white"
    done
    ql_log "sway ready on $WAYLAND_DISPLAY"
}

# ql_sway_x_display: the X display of sway's XWayland (QL_SWAY_XWAYLAND=force),
# as sway gives it to the programs it starts, once the X server answers.
ql_sway_x_display() {
    _ql_need xdpyinfo
    local file=$QL_SANDBOX/desktop/sway-display script=$QL_SANDBOX/desktop/name-display.sh display
    # A script, as sway's command parser has its own idea of quotes.
    # shellcheck disable=SC2016  # expanded by the script
    printf '#!/bin/sh\nprintf "%%s\\n" "$DISPLAY" >"%s.new" && mv "%s.new" "%s"\n' \
        "$file" "$file" "$file" >"$script"
    ql_wayland_own "$script"
    ql_swaymsg exec "sh $script"
    ql_wait_until 15 test -s "$file" || ql_fail "sway started no program to name its X display"
    display=$(<"$file")
    [[ -n $display ]] || ql_fail "sway has no X display (is XWayland installed?)"
    ql_wait_until 15 _ql_as env DISPLAY="$display" timeout 5 xdpyinfo >/dev/null 2>&1 ||
        ql_fail "sway's XWayland on $display does not answer"
    printf '%s\n' "$display"
}

# ql_sway_grey OUTPUT X Y: grey value 0-255 at X,Y of OUTPUT (output
# coordinates), read with grim.
ql_sway_grey() {
    local geometry w h ox oy bytes r g b
    geometry=$(ql_output_geometry "$1" "${QL_SWAY_OUTPUTS[@]}" \
        ${QL_SWAY_EXTRA_OUTPUT:+"$QL_SWAY_EXTRA_OUTPUT"}) || return 1
    read -r w h ox oy <<<"$geometry"
    bytes=$(_ql_as timeout 10 grim -t ppm -g "$(( ox + $2 )),$(( oy + $3 )) 1x1" - 2>/dev/null |
            tail -c 3 | od -An -tu1) || return 1
    read -r r g b <<<"$bytes"
    [[ -n $b ]] || return 1
    ql_grey_of_rgb "$r" "$g" "$b"
}

# The harness's reader of grey values: one grim capture a point.
_ql_sway_greys() {
    local p
    for p in "$@"; do
        # shellcheck disable=SC2086  # "OUTPUT X Y"
        ql_sway_grey $p || return 1
    done
}

# ql_wl_sampler MS POINT...: grim captures the points' bounding box again and again (a box
# across the outputs' shared edge reads both in one capture).
_ql_sway_sampler() {
    local ms=$1 xy p x y left top right bottom indices=(); shift
    mapfile -t xy < <(ql_layout_points QL_SWAY_OUTPUTS "$@")
    read -r left top <<<"${xy[0]}"
    right=$left bottom=$top
    for p in "${xy[@]}"; do
        read -r x y <<<"$p"
        (( x < left )) && left=$x
        (( x > right )) && right=$x
        (( y < top )) && top=$y
        (( y > bottom )) && bottom=$y
    done
    for p in "${xy[@]}"; do
        read -r x y <<<"$p"
        indices+=($(( (y - top) * (right - left + 1) + x - left )))
    done
    # shellcheck disable=SC2034  # for the tests
    QL_WL_SAMPLER=(bash "$QL_HARNESS_DIR/../fixtures/grim_sample.sh" "$ms"
                   "$left,$top $(( right - left + 1 ))x$(( bottom - top + 1 ))" "${indices[@]}")
}

# ql_sway_grey_near OUTPUT X Y VALUE TOLERANCE
ql_sway_grey_near() { ql_wayland_covered "$4" "$5" "$1 $2 $3"; }

# ql_wl_screenshot FILE: every output, as PNG.
_ql_sway_screenshot() { _ql_as timeout 20 grim "$1"; }

# ql_wl_key KEY: one key press and release through a virtual keyboard.
# (wtype's delay first: the first key of a new virtual keyboard is lost.)
_ql_sway_key() { _ql_as timeout 10 wtype -s 100 -k "$1"; }

# ql_sway_keyboard: a keyboard that stays on the seat until the test ends, as
# on a real desktop. The headless seat has none: without it every wtype brings
# the seat's keyboard and takes it away again, and a client drops the keys of
# a keyboard that went before it read them, or that came before it bound it.
ql_sway_keyboard() {
    _ql_need wtype
    ql_spawn keyboard wtype -s 3600000
    ql_wait_until 10 _ql_sway_has_keyboard || ql_fail "the seat has no keyboard"
}

_ql_sway_has_keyboard() {
    _ql_as timeout 10 swaymsg -s "$SWAYSOCK" -t get_inputs -r | grep -q '"type": "keyboard"'
}

# ql_sway_type WTYPE_ARGS...: text (TEXT), named keys (-k NAME) and
# modifiers (-M ctrl ... -m ctrl) for the focused window; call
# ql_sway_keyboard first. wtype's keymap holds only the keys it sends, in
# their order, and GTK 3 on Wayland never looks a key binding up on a keymap's
# highest keycode: a Return, BackSpace, Escape or ctrl+a sent last would be
# delivered and do nothing. A Shift_L after them, bound to nothing, takes that
# place.
ql_sway_type() { _ql_as timeout 10 wtype "$@" -k Shift_L; }

# ql_sway_windows: "FOCUSED<TAB>TITLE" of each window (FOCUSED 1 or 0).
ql_sway_windows() {
    _ql_as timeout 10 swaymsg -s "$SWAYSOCK" -t get_tree -r |
        "$QL_PYTHON" -c 'import json,sys
def walk(n):
    if n.get("pid"):
        print("%d\t%s" % (bool(n.get("focused")), n.get("name") or ""))
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        walk(c)
walk(json.load(sys.stdin))'
}

# ql_sway_focused_is TITLE: the window titled exactly TITLE has the keyboard
# focus.
ql_sway_focused_is() {
    ql_sway_windows | awk -F '\t' -v t="$1" '$1 == 1 && $2 == t { found = 1 } END { exit !found }'
}

# ql_sway_window_gone TITLE: no window is titled exactly TITLE.
ql_sway_window_gone() {
    ql_sway_windows | awk -F '\t' -v t="$1" '$2 == t { found = 1 } END { exit found }'
}

# ql_wl_motion: the seat's pointer moves (user activity).
_ql_sway_motion() { ql_swaymsg seat - cursor move 7 7; }

# ql_sway_waybar: waybar on top of the first output, its tray the StatusNotifierItem host.
ql_sway_waybar() {
    mkdir -p "$QL_SANDBOX/desktop/waybar"
    printf '%s\n' '{"layer": "top", "position": "top", "height": 28, "modules-right": ["tray"]}' \
        >"$QL_SANDBOX/desktop/waybar/config"
    printf '%s\n' '* { font-size: 12px; }' >"$QL_SANDBOX/desktop/waybar/style.css"
    ql_spawn waybar waybar -c "$QL_SANDBOX/desktop/waybar/config" -s "$QL_SANDBOX/desktop/waybar/style.css"
}
