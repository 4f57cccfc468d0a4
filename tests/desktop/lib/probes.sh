# shellcheck shell=bash
#
# Desktop test harness, probes: what a test reads of the X desktop (windows, the
# pixels of the screen, the cursor) and the input it gives (pointer, tray icon and
# menu). Sourced by harness.sh.

# ImageMagick by its full name: another `convert` may come first in PATH.
# shellcheck disable=SC2034  # for the tests
QL_IMPORT=/usr/bin/import QL_CONVERT=/usr/bin/convert-im6.q16

# ---------------------------------------------------------------- windows

# ql_find_window NAME_REGEX [--visible]: ids (decimal) of the windows whose
# title matches the extended regex, case-sensitively (xdotool alone ignores
# case); --visible keeps mapped ones only. Status 1 when none.
ql_find_window() {
    local re=$1 visible=() w name found=0
    [[ ${2-} == --visible ]] && visible=(--onlyvisible)
    local ids
    ids=$(xdotool search "${visible[@]}" --name "$re" 2>/dev/null) || return 1
    for w in $ids; do
        name=$(xdotool getwindowname "$w" 2>/dev/null) || continue
        if [[ $name =~ $re ]]; then
            printf '%s\n' "$w"
            found=1
        fi
    done
    (( found ))
}

# ql_wait_window TIMEOUT NAME_REGEX [--visible]: ql_find_window, waiting.
ql_wait_window() {
    local timeout=$1; shift
    ql_wait_output "$timeout" ql_find_window "$@"
}

# ql_window_mapped WIN: the window is viewable.
ql_window_mapped() {
    local info
    info=$(xwininfo -id "$1" 2>/dev/null) || return 1
    [[ $info == *'Map State: IsViewable'* ]]
}

# ql_window_geometry WIN: "X Y WIDTH HEIGHT", X and Y relative to the screen.
ql_window_geometry() {
    local info x='' y='' w='' h='' line
    info=$(xwininfo -id "$1" 2>/dev/null) || return 1
    while IFS= read -r line; do
        case $line in
            *'Absolute upper-left X:'*) x=${line##*: } ;;
            *'Absolute upper-left Y:'*) y=${line##*: } ;;
            *'Width:'*) w=${line##*: } ;;
            *'Height:'*) h=${line##*: } ;;
        esac
    done <<<"$info"
    [[ -n $x && -n $y && -n $w && -n $h ]] || return 1
    printf '%d %d %d %d\n' "$x" "$y" "$w" "$h"
}

# ql_window_is_topmost WIN [--all]: no mapped top-level window stacked above
# WIN (its frame, under a window manager) overlaps it. Menus, tooltips and
# other override-redirect windows do not count unless --all. Prints the
# covering window when there is one.
ql_window_is_topmost() { "$QL_XPROBE" is-topmost "$@"; }

# ql_window_stack: the mapped top-level windows, top first
# (frame client x y w h managed|override TYPE title).
ql_window_stack() { "$QL_XPROBE" stack; }

# ---------------------------------------------------------------- pixels, cursor, input

# ql_pixel_rgb X Y: "R G B" of the screen (root window) at X,Y.
ql_pixel_rgb() { "$QL_XPROBE" pixel "$1" "$2"; }

# ql_pixel X Y: grey value 0-255 of the screen at X,Y.
ql_pixel() {
    local rgb r g b
    rgb=$("$QL_XPROBE" pixel "$1" "$2") || return 1
    read -r r g b <<<"$rgb"
    printf '%d\n' $(( (r * 299 + g * 587 + b * 114 + 500) / 1000 ))
}

# ql_pixel_near X Y VALUE TOLERANCE: the grey value is VALUE +- TOLERANCE.
ql_pixel_near() {
    local v
    v=$(ql_pixel "$1" "$2") || return 1
    (( v >= $3 - $4 && v <= $3 + $4 ))
}

# ql_screenshot FILE: the whole screen, as PNG (or as FILE's suffix says).
ql_screenshot() { timeout 20 "$QL_IMPORT" -window root "$1"; }

# ql_cursor_hidden: the pointer's current cursor image is fully transparent.
ql_cursor_hidden() { "$QL_XPROBE" cursor-hidden; }

# ql_pointer_move X Y: move the pointer on the screen (counts as user input).
ql_pointer_move() { timeout 10 xdotool mousemove --sync "$1" "$2"; }

# ---------------------------------------------------------------- tray icon and menu

# ql_tray_icon_window CLASSNAME: the tray icon windows of a program (by its
# WM_CLASS instance name): mapped, 16 to 64 px wide, on the screen.
ql_tray_icon_window() {
    local name=$1 ids w geo x y width h found=0
    ids=$(xdotool search --onlyvisible --classname "^${name}\$" 2>/dev/null) || return 1
    for w in $ids; do
        geo=$(ql_window_geometry "$w") || continue
        read -r x y width h <<<"$geo"
        if (( width >= 16 && width <= 64 && x >= 0 && y >= 0 )); then
            printf '%s\n' "$w"
            found=1
        fi
    done
    (( found ))
}

# ql_wait_tray_icon TIMEOUT CLASSNAME: ql_tray_icon_window, waiting.
ql_wait_tray_icon() { ql_wait_output "$1" ql_tray_icon_window "$2"; }

# ql_popup_menus: the mapped windows of type _NET_WM_WINDOW_TYPE_POPUP_MENU.
ql_popup_menus() { "$QL_XPROBE" of-type POPUP_MENU; }

_ql_no_popup_menu() { ! "$QL_XPROBE" of-type POPUP_MENU >/dev/null 2>&1; }

# ql_open_tray_menu ICONWIN [TIMEOUT]: right-click the icon and print the
# menu window once it is mapped. Clicks again if no menu came after 3 s.
ql_open_tray_menu() {
    local icon=$1 timeout=${2:-10} geo x y w h
    _ql_us "$timeout"; _ql_now
    local deadline=$(( _QL_NOW + _QL_US ))
    while :; do
        geo=$(ql_window_geometry "$icon") || { ql_log "tray icon $icon is gone"; return 1; }
        read -r x y w h <<<"$geo"
        xdotool mousemove --window "$icon" $(( w / 2 )) $(( h / 2 )) click 3 || return 1
        if ql_wait_output 3 ql_popup_menus; then
            return 0
        fi
        _ql_now
        (( _QL_NOW >= deadline )) && break
        ql_log "no menu after a right click on $icon; clicking again"
    done
    ql_log "the tray menu did not open"
    return 1
}

# ql_menu_select N: in the open menu, press Down N times then Return, and
# wait for the menu to close.
ql_menu_select() {
    local n=$1 keys=() i
    for (( i = 0; i < n; i++ )); do keys+=(Down); done
    xdotool key --delay 50 "${keys[@]}" Return || return 1
    ql_wait_until 5 _ql_no_popup_menu || { ql_log "the menu is still open"; return 1; }
}
