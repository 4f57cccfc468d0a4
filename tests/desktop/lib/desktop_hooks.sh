# shellcheck shell=bash
#
# The hooks through which a test drives whichever desktop runs, so that a scenario written
# once runs over a table of desktops (fade.sh: X11, sway, KWin, GNOME; wayland_idle.sh). They
# carry the prefix of the Wayland harnesses, which had them first. A desktop's harness sets
# QL_WL_COMPOSITOR=NAME and fills _ql_NAME_start, _key, _motion, _screenshot and _sampler, and
# _input_counted where the desktop tells when it counted an input:
#   ql_wl_start            the desktop and its session, every output white; returns with the
#                          display exported
#   ql_wl_key NAME         one key press and release (space, Escape, Return), as the desktop's
#                          own seat makes it
#   ql_wl_motion           the pointer moves a few pixels (user activity)
#   ql_wl_screenshot FILE  every output, as PNG
#   ql_wl_sampler MS "OUTPUT X Y"...
#                          sets QL_WL_SAMPLER to a command for ql_spawn that reads the grey
#                          value of each point (output coordinates) again and again for MS
#                          milliseconds and prints a line a reading as it comes: "BEGAN ENDED
#                          V1 V2...", the times the reading began and ended (milliseconds since
#                          the epoch, the clock of EPOCHREALTIME) and the values, "-" for one it
#                          could not read
#   ql_wl_input_counted    the time (microseconds since the epoch) the desktop counted the
#                          latest ql_wl_key or ql_wl_motion as input; fails where the desktop
#                          does not tell, and the clock before the input was sent stands in

[[ -n ${_QL_DESKTOP_HOOKS_LOADED:-} ]] && return 0
_QL_DESKTOP_HOOKS_LOADED=1

QL_WL_COMPOSITOR=
# shellcheck disable=SC2034  # set by the harnesses' samplers, for the tests
QL_WL_SAMPLER=()

_ql_wl() {
    [[ -n $QL_WL_COMPOSITOR ]] || ql_fail "no desktop harness is loaded"
    "_ql_${QL_WL_COMPOSITOR}_$1" "${@:2}"
}
ql_wl_start() { _ql_wl start; }
ql_wl_key() { _ql_wl key "$1"; }
ql_wl_motion() { _ql_wl motion; }
ql_wl_screenshot() { _ql_wl screenshot "$1"; }
ql_wl_sampler() { _ql_wl sampler "$@"; }
ql_wl_input_counted() {
    declare -F "_ql_${QL_WL_COMPOSITOR}_input_counted" >/dev/null || return 1
    _ql_wl input_counted
}

# ql_wl_keycode NAME: "KEYSYM CODE" of a key the hooks know: its X keysym (hex) and its
# Linux input code, as the compositors' input interfaces take one or the other.
ql_wl_keycode() {
    case $1 in
        space) echo '0x20 57' ;;
        Escape) echo '0xff1b 1' ;;
        Return) echo '0xff0d 28' ;;
        *) ql_log "ql_wl_key: no code for the key $1"; return 1 ;;
    esac
}

# ql_output_geometry NAME "NAME W H X Y"...: "W H X Y" of the output NAME in the table given.
ql_output_geometry() {
    local want=$1 o name w h x y; shift
    for o in "$@"; do
        read -r name w h x y <<<"$o"
        [[ $name == "$want" ]] && { printf '%s %s %s %s\n' "$w" "$h" "$x" "$y"; return 0; }
    done
    return 1
}

# ql_layout_points TABLE "OUTPUT X Y"...: "X Y" in the desktop's layout of each point, one a
# line, by the outputs' table named TABLE (an array of "NAME W H X Y").
ql_layout_points() {
    local -n _ql_table=$1
    local p name x y geometry w h ox oy; shift
    for p in "$@"; do
        read -r name x y <<<"$p"
        geometry=$(ql_output_geometry "$name" "${_ql_table[@]}") ||
            ql_fail "no output $name in ${!_ql_table}"
        read -r w h ox oy <<<"$geometry"
        printf '%d %d\n' $(( ox + x )) $(( oy + y ))
    done
}
