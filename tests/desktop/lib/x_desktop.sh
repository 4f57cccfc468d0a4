# shellcheck shell=bash
#
# Desktop test harness, the X desktop: the X server (Xvfb, or Xorg's dummy driver
# for several monitors), the session bus, and the tray host, window manager and
# compositor a test asks for. Sourced by harness.sh.

QL_TRAYER_ARGS=(--edge top --align right --widthtype request --height 32
                --SetDockType true --SetPartialStrut true)
QL_DISPLAY_NUM=

_ql_find_xprobe() {
    [[ -n $QL_XPROBE && -x $QL_XPROBE ]] && return 0
    local src=$QL_HARNESS_DIR/../tools/xprobe.c
    [[ -n $QL_XPROBE ]] && ql_log "QL_XPROBE=$QL_XPROBE is not executable; building it"
    QL_XPROBE=$QL_SANDBOX/xprobe
    cc -O2 -o "$QL_XPROBE" "$src" -lX11 -lXfixes 2>"$QL_SANDBOX/logs/xprobe-build.err" ||
        ql_skip "cannot build xprobe (see $QL_SANDBOX/logs/xprobe-build.err)"
}

# Run a desktop component with the system's XDG configuration (openbox needs
# its rc.xml) but a HOME of its own inside the sandbox.
_ql_start_component() {
    local name=$1; shift
    local d=$QL_SANDBOX/desktop
    HOME=$d XDG_CONFIG_HOME=$d/config XDG_CACHE_HOME=$d/cache XDG_DATA_HOME=$d/data \
        XDG_CONFIG_DIRS=$_QL_ORIG_XDG_CONFIG_DIRS _ql_start "$name" "$@"
}

_ql_display_free() {
    [[ ! -e /tmp/.X$1-lock && ! -e /tmp/.X11-unix/X$1 ]]
}

_ql_display_answers() { xdpyinfo -display "$1" >/dev/null 2>&1; }

_ql_start_xvfb() {
    local n=$(( 50 + $$ % 100 )) tries=0
    while (( tries < 20 )); do
        if _ql_display_free "$n"; then
            tries=$(( tries + 1 ))
            # The X server is called xvfb whichever it is.
            if (( _QL_XORG )); then
                _ql_start xvfb Xorg ":$n" -config "$QL_SANDBOX/desktop/xorg.conf" \
                    -configdir "$QL_SANDBOX/desktop/xorg.conf.d" -noreset -nolisten tcp \
                    -logfile "$QL_SANDBOX/logs/xorg.log"
            else
                # shellcheck disable=SC2086  # split on purpose
                _ql_start xvfb Xvfb ":$n" -screen 0 "$QL_SCREEN" -noreset -nolisten tcp ${QL_XVFB_ARGS:-}
            fi
            local pid=$_QL_LAST_PID
            # Up when it answers and holds the lock; gone when another run
            # took the number first.
            if ql_wait_until 20 _ql_xvfb_settled "$pid" "$n" && _ql_xvfb_owns "$pid" "$n"; then
                export DISPLAY=:$n
                # shellcheck disable=SC2034  # for the tests
                QL_DISPLAY_NUM=$n
                ql_log "Xvfb on :$n"
                return 0
            fi
            ql_process_stop xvfb 2 || true
            ql_log "display :$n did not come up; trying another"
        fi
        n=$(( n + 1 ))
        (( n >= 250 )) && n=50
    done
    ql_fail "could not start Xvfb"
}

# Xorg with the dummy video driver, for tests of several monitors: Xvfb has a
# single RandR output, so GTK sees one monitor there. The dummy driver has
# outputs DUMMY0 to DUMMY15 that ql_monitor plugs in and out, in a screen of
# QL_SCREEN's size.
_QL_XORG=0
_ql_xorg_config() {
    mkdir -p "$QL_SANDBOX/desktop/xorg.conf.d"
    cat >"$QL_SANDBOX/desktop/xorg.conf" <<EOF
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual $QL_SCREEN_W $QL_SCREEN_H
  EndSubSection
EndSection
EOF
}

# ql_monitor OUTPUT WIDTHxHEIGHT+X+Y | off [--within]: (with --monitors) plug a
# monitor of that size in at that place on the dummy output (DUMMY0 ...), or
# unplug it. The screen is set to its full size each time, unless --within: the
# change then leaves it alone and must keep the monitors spanning it as before.
ql_monitor() {
    local output=$1 spec=$2 fb=(--fb "${QL_SCREEN_W}x${QL_SCREEN_H}")
    [[ ${3-} == --within ]] && fb=()
    if [[ $spec == off ]]; then
        timeout 10 xrandr "${fb[@]}" --output "$output" --off
        ql_wait_until 5 ! _ql_monitor_listed "$output" || ql_fail "monitor $output is still listed"
        return
    fi
    local mode=${spec%%+*} pos=${spec#*+}
    # The mode may already be known to the output.
    timeout 10 xrandr --addmode "$output" "$mode" 2>/dev/null || true
    timeout 10 xrandr "${fb[@]}" --output "$output" --mode "$mode" --pos "${pos/+/x}"
    ql_wait_until 5 _ql_monitor_listed "$output" || ql_fail "monitor $output is not listed"
}

_ql_monitor_listed() {
    local list
    list=$(timeout 10 xrandr --listmonitors 2>/dev/null) || return 1
    [[ $list == *" $1"$'\n'* || $list == *" $1" ]]
}

_ql_xvfb_owns() {
    local lockpid=
    _ql_alive "$1" || return 1
    read -r lockpid 2>/dev/null <"/tmp/.X$2-lock" || return 1
    [[ $lockpid == "$1" ]]
}

_ql_xvfb_settled() { ! _ql_alive "$1" || { _ql_xvfb_owns "$1" "$2" && _ql_display_answers ":$2"; }; }

# _ql_start_dbus [system]: a private session bus (DBUS_SESSION_BUS_ADDRESS), or with
# "system" a private stand-in for the system bus (DBUS_SYSTEM_BUS_ADDRESS), for a
# desktop that needs services there.
_ql_start_dbus() {
    local kind=${1:-session} name=dbus sock=$XDG_RUNTIME_DIR/bus
    [[ $kind == system ]] && name=dbus-system sock=$XDG_RUNTIME_DIR/system_bus
    local conf=$QL_SANDBOX/desktop/$kind-bus.conf
    # No service folders: nothing gets activated behind the test's back.
    cat >"$conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>$kind</type>
  <listen>unix:path=$sock</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
    _ql_start "$name" dbus-daemon --nofork --nopidfile --config-file="$conf" --print-address=1
    local out=$QL_SANDBOX/logs/$name.out
    ql_wait_until 15 test -s "$out" || ql_fail "the $kind bus did not start"
    local addr
    read -r addr <"$out"
    if [[ $kind == system ]]; then
        export DBUS_SYSTEM_BUS_ADDRESS=$addr
    else
        export DBUS_SESSION_BUS_ADDRESS=$addr
    fi
}

_ql_selection_owned() { "$QL_XPROBE" owner "$1" >/dev/null 2>&1; }

# (No `| grep -q` or `| head` in these probes: with pipefail, the writer's
# SIGPIPE would turn a match into a failure.)
_ql_panel_managed() {
    local ids list w
    ids=$(xdotool search --onlyvisible --name '^panel$' 2>/dev/null) || return 1
    list=$(xprop -root -notype _NET_CLIENT_LIST 2>/dev/null) || return 1
    for w in $ids; do
        [[ "$list, " == *"$(printf '0x%x' "$w"),"* ]] && return 0
    done
    return 1
}

_ql_panel_visible() { xdotool search --onlyvisible --name '^panel$' >/dev/null 2>&1; }

# ql_tray_start: trayer as tray host; returns once it owns the tray selection
# and its panel is mapped.
ql_tray_start() {
    _ql_need trayer
    _ql_start_component trayer trayer "${QL_TRAYER_ARGS[@]}"
    ql_wait_until 15 _ql_selection_owned _NET_SYSTEM_TRAY_S0 ||
        ql_fail "trayer did not take the tray selection"
    ql_wait_until 10 _ql_panel_visible || ql_fail "trayer's panel is not mapped"
}

# ql_wm_start: openbox; returns once it manages the screen (and trayer's
# panel, when trayer runs: start the tray first).
ql_wm_start() {
    _ql_need openbox
    _ql_start_component openbox openbox --sm-disable
    ql_wait_until 15 _ql_selection_owned WM_S0 || ql_fail "openbox did not take WM_S0"
    ql_wait_until 10 _ql_root_has _NET_SUPPORTING_WM_CHECK || ql_fail "openbox is not ready"
    if _ql_is_running trayer; then
        ql_wait_until 10 _ql_panel_managed || ql_fail "openbox does not list trayer's panel"
        ql_wait_until 5 _ql_panel_visible || ql_fail "trayer's panel is not mapped"
    fi
}

_ql_root_has() {
    local out
    out=$(xprop -root "$1" 2>/dev/null) || return 1
    [[ $out == *'#'* ]]
}

# ql_compositor_start: xcompmgr; returns once it owns _NET_WM_CM_S0, the
# selection GTK (and so wx's CanSetTransparent) looks at to decide whether
# the screen is composited.
ql_compositor_start() {
    _ql_need xcompmgr
    _ql_start_component xcompmgr xcompmgr
    ql_wait_until 15 _ql_selection_owned _NET_WM_CM_S0 ||
        ql_fail "xcompmgr did not take _NET_WM_CM_S0"
}

# ql_desktop_start [--monitors] [--tray] [--wm] [--compositor]: Xvfb (Xorg's
# dummy driver with --monitors, see ql_monitor) with a white
# background, a private session bus, and the components asked for (started
# in this order: tray host, window manager, compositor).
ql_desktop_start() {
    local tray=0 wm=0 comp=0 arg
    for arg in "$@"; do
        case $arg in
            --tray) tray=1 ;;
            --wm) wm=1 ;;
            --compositor) comp=1 ;;
            --monitors) _QL_XORG=1 ;;
            *) ql_fail "ql_desktop_start: unknown option $arg" ;;
        esac
    done
    _ql_need Xvfb xdpyinfo xdotool xprop xwininfo dbus-daemon
    ql_sandbox
    _ql_find_xprobe
    export NO_AT_BRIDGE=1 GDK_BACKEND=x11
    if (( _QL_XORG )); then
        _ql_need Xorg xrandr
        [[ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ]] || ql_skip "Xorg's dummy driver is not installed"
        _ql_xorg_config
    fi
    _ql_start_xvfb
    if (( _QL_XORG )); then
        timeout 10 xrandr --fb "${QL_SCREEN_W}x${QL_SCREEN_H}" || ql_fail "cannot size the screen"
    fi
    # A white desktop, so that a translucent black window reads as grey. It is
    # a root pixmap rather than a window: compositors paint the root from
    # _XROOTPMAP_ID and a grey tile without it.
    "$QL_XPROBE" root-fill white || ql_fail "cannot paint the root window"
    ql_wait_until 5 ql_pixel_near $(( QL_SCREEN_W / 2 )) $(( QL_SCREEN_H / 2 )) 255 0 ||
        ql_fail "the root window is not white"
    _ql_start_dbus
    (( tray )) && ql_tray_start
    (( wm )) && ql_wm_start
    (( comp )) && ql_compositor_start
    ql_log "desktop ready on $DISPLAY"
}

