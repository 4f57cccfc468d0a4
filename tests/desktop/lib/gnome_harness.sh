# shellcheck shell=bash
#
# GNOME desktop harness: the installed program in the Wayland session of a headless
# gnome-shell (one virtual monitor, XWayland for X programs) with its own session bus, in the
# sandbox of harness.sh, run by the test user of wayland_session.sh. gnome-shell also needs a
# system bus with login1 on it: a private bus and python3-dbusmock's logind template stand in.
# The shell paints no white background: another program's window, white, full screen and
# focused, on the Wayland display, stands in for one.
#
#     source "$(dirname "$0")/lib/gnome_harness.sh"
#     ql_wl_start
#     ql_app_start    # in the session: WAYLAND_DISPLAY, DISPLAY (XWayland), XDG_CURRENT_DESKTOP
#     ql_wait_until 15 ql_gnome_rgb_near 640 400 55 55 55 3 || ql_fail ...
#
# Screenshots and input go through the shell's own D-Bus interfaces (gnome_shell.py). The
# screen is the one output "screen" of the grey reader (ql_wayland_covered).

QL_TEST_NAME=${QL_TEST_NAME:-$(basename "${BASH_SOURCE[1]:-$0}" .sh)}
# The test user, and the Wayland socket lookup.
source "$(dirname "${BASH_SOURCE[0]}")/wayland_session.sh"

QL_GNOME_W=1280 QL_GNOME_H=800
# More virtual monitors, "WIDTHxHEIGHT" each (an array a test may set before it sources this
# file): mutter lays them out side by side to the right of the first, and a white window is
# shown full screen on each.
[[ -n ${QL_GNOME_MORE_MONITORS+set} ]] || QL_GNOME_MORE_MONITORS=()
_QL_GNOME_TOOL=$QL_HARNESS_DIR/../fixtures/gnome_shell.py
QL_WL_COMPOSITOR=gnome _QL_WL_PROCESS=gnome-shell
# The white window: its pid (it leaves full screen at SIGUSR1 and takes it again at SIGUSR2)
# and its reports, one a line (fullscreen, windowed).
QL_GNOME_WINDOW_PID=
QL_GNOME_WINDOW_OUT=

# ql_gnome_tool ARGS...: gnome_shell.py (see there) as the desktop's user, bounded.
ql_gnome_tool() { _ql_as timeout 20 "$QL_PYTHON" "$_QL_GNOME_TOOL" "$@"; }

# ql_gnome_rgb X Y: "R G B" of the screen at X,Y.
ql_gnome_rgb() { ql_gnome_tool pixel "$1" "$2" 2>/dev/null; }

# ql_gnome_rgb_near X Y R G B TOLERANCE
ql_gnome_rgb_near() {
    local rgb r g b
    rgb=$(ql_gnome_rgb "$1" "$2") || return 1
    read -r r g b <<<"$rgb"
    [[ -n $b ]] || return 1
    (( r >= $3 - $6 && r <= $3 + $6 && g >= $4 - $6 && g <= $4 + $6 && b >= $5 - $6 && b <= $5 + $6 ))
}

# The harness's reader of grey values ("screen X Y"...). A pixel whose channels lie more
# than 6 apart is no grey (ql_gnome_rgb_near's tolerance of 3 either way) and reads -1, so
# that no coloured pixel passes for the overlay or the white.
_ql_gnome_greys() {
    local p name x y rgb r g b lo hi
    for p in "$@"; do
        read -r name x y <<<"$p"
        [[ $name == screen ]] || return 1
        rgb=$(ql_gnome_rgb "$x" "$y") || return 1
        read -r r g b <<<"$rgb"
        [[ -n $b ]] || return 1
        lo=$(( r < g ? r : g )); lo=$(( lo < b ? lo : b ))
        hi=$(( r > g ? r : g )); hi=$(( hi > b ? hi : b ))
        if (( hi - lo > 6 )); then echo -1; else ql_grey_of_rgb "$r" "$g" "$b"; fi
    done
}

# ql_wl_screenshot FILE: the whole screen, as PNG.
_ql_gnome_screenshot() {
    local shot=$QL_SANDBOX/tmp/screen.$RANDOM.png
    ql_gnome_tool shot "$shot" && mv -f "$shot" "$1"
}

# ql_wl_sampler MS "screen X Y"...: screenshots of the points' bounding box, from one process.
_ql_gnome_sampler() {
    local ms=$1 p name x y points=(); shift
    for p in "$@"; do
        read -r name x y <<<"$p"
        [[ $name == screen ]] || ql_fail "GNOME's points are on the screen, not on $name"
        points+=("$x,$y")
    done
    # shellcheck disable=SC2034  # for the tests
    QL_WL_SAMPLER=("$QL_PYTHON" "$_QL_GNOME_TOOL" sample "$ms" "${points[@]}")
}

# ql_wl_key NAME (by its keysym) / ql_wl_motion: input through the compositor's seat,
# counted by its idle monitor when they return, at the time the tool prints.
_QL_GNOME_COUNTED_US=
_ql_gnome_key() {
    local codes
    codes=$(ql_wl_keycode "$1") || return 1
    _QL_GNOME_COUNTED_US=$(ql_gnome_tool key "${codes% *}")
}
_ql_gnome_motion() { _QL_GNOME_COUNTED_US=$(ql_gnome_tool motion); }
_ql_gnome_input_counted() {
    [[ -n $_QL_GNOME_COUNTED_US ]] && printf '%s\n' "$_QL_GNOME_COUNTED_US"
}

_ql_gnome_has_name() {
    local bus=$1 name=$2 out
    out=$(_ql_as timeout 10 gdbus call "--$bus" --dest org.freedesktop.DBus \
              --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner \
              "$name" 2>/dev/null) || return 1
    [[ $out == '(true,)' ]]
}

_ql_gnome_ready() {
    local name
    for name in org.gnome.Shell.Screenshot org.gnome.Mutter.RemoteDesktop \
                org.gnome.Mutter.IdleMonitor; do
        _ql_gnome_has_name session "$name" || return 1
    done
}

# The X display mutter opened for XWayland, as it logs it.
_ql_gnome_x_display() {
    local d
    d=$(sed -n '/Using public X11 display/{s/.*display \(:[0-9][0-9]*\).*/\1/p;q}' \
            "$QL_SANDBOX/logs/gnome-shell.err")
    [[ -n $d ]] && printf '%s\n' "$d"
}

_ql_gnome_xauth() {
    local f
    for f in "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.*; do
        [[ -s $f ]] && { printf '%s\n' "$f"; return 0; }
    done
    return 1
}

_ql_gnome_x_answers() { _ql_as timeout 10 xdpyinfo >/dev/null 2>&1; }

# ql_wl_start: the buses, login1's stand-in, gnome-shell and the white window; returns once
# the shell serves screenshots, input and idle times, its overview is closed, XWayland
# answers and the white window fills the screen, with WAYLAND_DISPLAY, DISPLAY and XAUTHORITY
# exported for the programs of the session.
_ql_gnome_start() {
    _ql_need gnome-shell Xwayland dbus-daemon gdbus setpriv xdpyinfo
    "$QL_PYTHON" -c 'import dbusmock' 2>/dev/null || ql_skip "python3-dbusmock is not installed"
    ql_sandbox
    _ql_wayland_user
    _ql_as test -x "$QL_APP" ||
        ql_fail "the test user $QL_TEST_USER cannot run $QL_APP (a folder above it lacks o+x)"
    export NO_AT_BRIDGE=1 XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
    # The program is to choose its display itself.
    unset DISPLAY GDK_BACKEND
    _ql_start_dbus system
    _ql_start logind "$QL_PYTHON" -m dbusmock --system -t logind
    ql_wait_until 20 _ql_gnome_has_name system org.freedesktop.login1 ||
        ql_fail "the stand-in login1 did not start"
    _ql_start_dbus
    local monitors=(--virtual-monitor "${QL_GNOME_W}x${QL_GNOME_H}") m
    for m in "${QL_GNOME_MORE_MONITORS[@]}"; do monitors+=(--virtual-monitor "$m"); done
    _ql_start gnome-shell gnome-shell --headless --wayland "${monitors[@]}"
    local sock display xauth
    sock=$(ql_wait_output 60 _ql_wayland_socket) || ql_fail "gnome-shell did not open its Wayland socket"
    export WAYLAND_DISPLAY=$sock
    ql_wait_until 90 _ql_gnome_ready || ql_fail "gnome-shell does not serve its D-Bus interfaces"
    display=$(ql_wait_output 30 _ql_gnome_x_display) || ql_fail "gnome-shell opened no X display"
    xauth=$(ql_wait_output 30 _ql_gnome_xauth) || ql_fail "no XWayland authority file"
    export DISPLAY=$display XAUTHORITY=$xauth
    ql_wait_until 30 _ql_gnome_x_answers || ql_fail "XWayland does not answer on $DISPLAY"
    ql_gnome_tool hide-overview || ql_fail "cannot leave the overview"
    _QL_GREYS_READER=_ql_gnome_greys
    _ql_gnome_white_window
    ql_log "gnome-shell ready on $WAYLAND_DISPLAY, XWayland on $DISPLAY"
}

# ql_gnome_window_said N STATE: the white window's Nth report is STATE (fullscreen, windowed).
ql_gnome_window_said() { [[ $(sed -n "${1}p" "$QL_GNOME_WINDOW_OUT") == "$2" ]]; }

_ql_gnome_white_window() {
    ql_spawn window env GDK_BACKEND=wayland "$QL_PYTHON" "$QL_HARNESS_DIR/../fixtures/gnome_fill_window.py" \
        White 255 255 255
    # shellcheck disable=SC2034  # for the tests
    QL_GNOME_WINDOW_PID=$QL_SPAWNED_PID
    QL_GNOME_WINDOW_OUT=$QL_SANDBOX/logs/window.out
    ql_wait_until 20 ql_gnome_window_said 1 fullscreen || ql_fail "the white window did not go full screen"
    ql_wait_until 10 ql_wayland_covered 255 3 "screen 640 400" "screen 8 792" "screen 1272 792" \
        "screen 1272 100" || ql_fail "the white window does not fill the screen"
    # One more on each further monitor, which lie side by side to the right.
    local m n=0 left=$QL_GNOME_W
    for m in "${QL_GNOME_MORE_MONITORS[@]}"; do
        n=$(( n + 1 ))
        ql_spawn "window.$n" env GDK_BACKEND=wayland "$QL_PYTHON" \
            "$QL_HARNESS_DIR/../fixtures/gnome_fill_window.py" "White $n" 255 255 255 "$n"
        ql_wait_until 20 grep -qx fullscreen "$QL_SANDBOX/logs/window.$n.out" ||
            ql_fail "the white window of monitor $n did not go full screen"
        ql_wait_until 10 ql_wayland_covered 255 3 "screen $(( left + ${m%x*} / 2 )) $(( ${m#*x} / 2 ))" ||
            ql_fail "the white window does not fill monitor $n"
        left=$(( left + ${m%x*} ))
    done
}
