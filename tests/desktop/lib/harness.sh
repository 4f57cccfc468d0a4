# shellcheck shell=bash
#
# Desktop test harness: runs the installed program on a private X server
# (Xvfb), optionally with a tray host (trayer), a window manager (openbox)
# and a compositor (xcompmgr), on a private D-Bus session bus, with HOME and
# the XDG folders inside a throw-away sandbox.
#
# A test is a bash script that sources this file:
#
#     source "$(dirname "$0")/lib/harness.sh"
#     ql_desktop_start --tray --wm --compositor
#     ql_app_start
#     icon=$(ql_wait_tray_icon 15 quietlight) || ql_fail "no tray icon"
#     menu=$(ql_open_tray_menu "$icon") || ql_fail "no menu"
#     ql_menu_select 2
#     ...
#
# Sourcing turns on `set -eE -o pipefail`, so an unchecked failing command
# fails the test. Exit 0 passes, 77 skips (ql_skip), anything else fails.
# On failure the EXIT trap saves a screenshot, the window stack and every
# log to $QL_ARTIFACTS and keeps the sandbox; in every case it stops all
# processes the harness started, by pid.
#
# Every wait has a bound; times are in seconds and may be fractional. The
# arguments of a polled command are expanded once, before the first try: poll
# a function when a value must be read again on every try.
#
# Environment read:
#   QL_PREFIX     install prefix of the program (default /usr/local)
#   QL_APP        program to run (default $QL_PREFIX/bin/quietlight)
#   QL_XPROBE     the xprobe helper (built from tools/xprobe.c when missing)
#   QL_ARTIFACTS  where a failing test leaves its evidence
#                 (default <source>/build/desktop-artifacts/<test name>)
#   QL_SCREEN     Xvfb screen, default 1024x768x24 (with --monitors: the
#                 screen the monitors are laid out in)
#   QL_XVFB_ARGS  more Xvfb arguments, split on blanks (e.g. -extension NAME)
#   QL_PYTHON     python with gi and Xlib, default /usr/bin/python3
#   QL_KEEP       set to 1 to keep the sandbox of a passing test too

[[ -n ${_QL_HARNESS_LOADED:-} ]] && return 0
_QL_HARNESS_LOADED=1

set -eE -o pipefail

QL_HARNESS_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
: "${QL_SOURCE_DIR:=$(cd "$QL_HARNESS_DIR/../../.." && pwd)}"
QL_TEST_NAME=${QL_TEST_NAME:-$(basename "${BASH_SOURCE[1]:-$0}" .sh)}
: "${QL_PREFIX:=/usr/local}"
: "${QL_APP:=$QL_PREFIX/bin/quietlight}"
: "${QL_ARTIFACTS:=$QL_SOURCE_DIR/build/desktop-artifacts/$QL_TEST_NAME}"
: "${QL_SCREEN:=1024x768x24}"
: "${QL_PYTHON:=/usr/bin/python3}"
: "${QL_XPROBE:=}"
QL_SCREEN_W=${QL_SCREEN%%x*}
QL_SCREEN_H=${QL_SCREEN#*x}
QL_SCREEN_H=${QL_SCREEN_H%%x*}

# ImageMagick by its full name: another `convert` may come first in PATH.
# shellcheck disable=SC2034  # for the tests
QL_IMPORT=/usr/bin/import QL_CONVERT=/usr/bin/convert-im6.q16

QL_TRAYER_ARGS=(--edge top --align right --widthtype request --height 32
                --SetDockType true --SetPartialStrut true)

# Every process the harness started: name, pid, and whether it still runs.
_QL_NAMES=()
_QL_PIDS=()
_QL_RUNNING=()
_QL_EXIT_HOOKS=()
# A command that runs what follows as another user (the Wayland harness's test user); empty
# for the invoking user.
_QL_RUN_AS=()
_QL_APP_COUNT=0
QL_APP_PID=
QL_APP_ERR=
QL_APP_OUT=
QL_DISPLAY_NUM=
QL_SPAWNED_PID=
QL_SANDBOX=
QL_STRAYS=
_QL_T0=${EPOCHREALTIME/[.,]/}
_QL_ORIG_XDG_CONFIG_DIRS=${XDG_CONFIG_DIRS:-/etc/xdg}
_QL_ORIG_TMPDIR=${TMPDIR:-/tmp}

# Marks every process started from here on, so that the stop can find those
# that escaped the pid bookkeeping (daemons, grandchildren).
export QL_SESSION_TAG="ql-$$-${RANDOM}${RANDOM}-${_QL_T0}"

# ---------------------------------------------------------------- time

_ql_now() { _QL_NOW=${EPOCHREALTIME/[.,]/}; }

# Seconds (maybe fractional) to microseconds, in _QL_US.
_ql_us() {
    local s=$1 int frac=
    int=${s%%.*}
    [[ $s == *.* ]] && frac=${s#*.}
    frac=${frac}000000
    _QL_US=$(( 10#${int:-0} * 1000000 + 10#${frac:0:6} ))
}

_ql_elapsed() {
    _ql_now
    local us=$(( _QL_NOW - _QL_T0 ))
    printf '%d.%02d' $(( us / 1000000 )) $(( us % 1000000 / 10000 ))
}

# ---------------------------------------------------------------- logging, failing

ql_log() {
    local line
    line="[ql +$(_ql_elapsed)s] $*"
    printf '%s\n' "$line" >&2
    [[ -n $QL_SANDBOX && -d $QL_SANDBOX/logs ]] && printf '%s\n' "$line" >>"$QL_SANDBOX/logs/harness.log"
    return 0
}

ql_fail() {
    ql_log "FAIL: $*"
    exit 1
}

# A skip means a tool or binding is missing. Where everything must run (QL_NO_SKIP=1, as
# tools/test.sh sets it), that is a failure instead: a missing package must not pass unseen.
ql_skip() {
    [[ ${QL_NO_SKIP:-} == 1 ]] && ql_fail "cannot run here: $*"
    ql_log "SKIP: $*"
    exit 77
}

# ql_assert [!] CMD...: fail the test unless CMD succeeds (or fails, with !).
ql_assert() {
    local negate=0
    if [[ ${1-} == '!' ]]; then negate=1; shift; fi
    if "$@"; then
        (( negate == 0 )) && return 0
    else
        (( negate == 1 )) && return 0
    fi
    if (( negate )); then ql_fail "expected to fail: $*"; else ql_fail "assertion failed: $*"; fi
}

# ql_at_exit CMD...: run CMD when the test ends, before the desktop stops.
ql_at_exit() { _QL_EXIT_HOOKS+=("$(printf '%q ' "$@")"); }

# Records where a command failed; with errexit on, that ends the test, so it
# is also said on stderr, with the failing line of the script.
_ql_on_err() {
    local rc=$1 cmd=$2
    local file=${BASH_SOURCE[1]:-$0} line=${BASH_LINENO[0]:-0} text=
    [[ -r $file ]] && text=$(sed -n "${line}{s/^[[:space:]]*//;p;q}" "$file" 2>/dev/null)
    local msg
    msg=$(printf 'status %s at %s:%s: %s' "$rc" "${file##*/}" "$line" "${text:-$cmd}")
    [[ -n $QL_SANDBOX && -d $QL_SANDBOX/logs ]] &&
        printf '[ql +%ss] %s\n' "$(_ql_elapsed)" "$msg" >>"$QL_SANDBOX/logs/harness.log"
    [[ $- == *e* ]] && printf '[ql] %s\n' "$msg" >&2
    return 0
}

_ql_on_exit() {
    local rc=$?
    trap - ERR
    set +e
    local hook
    for hook in "${_QL_EXIT_HOOKS[@]}"; do
        eval "$hook" || ql_log "exit hook failed: $hook"
    done
    local failed=0
    (( rc != 0 && rc != 77 )) && failed=1
    (( failed )) && _ql_save_artifacts "$rc"
    ql_desktop_stop
    if [[ -n $QL_SANDBOX && -d $QL_SANDBOX ]]; then
        if (( failed )) || [[ ${QL_KEEP:-0} == 1 ]]; then
            ql_log "sandbox kept: $QL_SANDBOX"
        else
            rm -rf -- "$QL_SANDBOX"
        fi
    fi
    exit "$rc"
}

trap '_ql_on_err $? "$BASH_COMMAND" $LINENO' ERR
trap _ql_on_exit EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

_ql_save_artifacts() {
    local rc=$1 dir=$QL_ARTIFACTS
    mkdir -p "$dir" || { ql_log "cannot create $dir"; return 0; }
    ql_log "test failed (status $rc); evidence in $dir"
    if [[ -n ${DISPLAY:-} ]] && _ql_is_running xvfb; then
        ql_screenshot "$dir/screenshot.png" || ql_log "no screenshot"
        { echo "# top first: frame client x y width height managed|override type title"
          timeout 10 "$QL_XPROBE" stack 2>&1; } >"$dir/windows.txt"
        timeout 10 xwininfo -root -tree >"$dir/window-tree.txt" 2>&1
    fi
    if [[ -n $QL_SANDBOX && -d $QL_SANDBOX/logs ]]; then
        rm -rf -- "${dir:?}/logs"
        cp -r "$QL_SANDBOX/logs" "$dir/logs"
        # Also the app's own files (configuration it wrote and so on).
        rm -rf -- "${dir:?}/home"
        cp -r "$QL_SANDBOX/home" "$dir/home" 2>/dev/null
    fi
    local i
    for i in "${!_QL_NAMES[@]}"; do
        [[ ${_QL_NAMES[i]} == app.* ]] || continue
        if [[ -s $QL_SANDBOX/logs/${_QL_NAMES[i]}.err ]]; then
            printf -- '--- stderr of %s (last 40 lines)\n' "${_QL_NAMES[i]}" >&2
            tail -n 40 "$QL_SANDBOX/logs/${_QL_NAMES[i]}.err" >&2
        fi
    done
    return 0
}

# ---------------------------------------------------------------- waiting

# ql_wait_until TIMEOUT [!] CMD...: poll CMD every 50 ms until it succeeds
# (or fails, with !); status 1 when TIMEOUT seconds pass first. CMD is always
# tried at least once and once more after the deadline.
ql_wait_until() {
    local timeout=$1; shift
    local negate=0
    if [[ ${1-} == '!' ]]; then negate=1; shift; fi
    _ql_us "$timeout"; _ql_now
    local deadline=$(( _QL_NOW + _QL_US )) last=0
    while :; do
        if "$@"; then
            (( negate == 0 )) && return 0
        else
            (( negate == 1 )) && return 0
        fi
        (( last )) && return 1
        _ql_now
        (( _QL_NOW >= deadline )) && last=1 || sleep 0.05
    done
}

# ql_wait_output TIMEOUT CMD...: like ql_wait_until, and prints the output of
# the successful run of CMD.
ql_wait_output() {
    local timeout=$1; shift
    _ql_us "$timeout"; _ql_now
    local deadline=$(( _QL_NOW + _QL_US )) last=0 out
    while :; do
        if out=$("$@"); then
            [[ -n $out ]] && printf '%s\n' "$out"
            return 0
        fi
        (( last )) && return 1
        _ql_now
        (( _QL_NOW >= deadline )) && last=1 || sleep 0.05
    done
}

# ---------------------------------------------------------------- processes

_ql_alive() {
    local pid=$1 line state
    [[ -r /proc/$pid/stat ]] || return 1
    read -r line <"/proc/$pid/stat" 2>/dev/null || return 1
    state=${line##*) }
    state=${state%% *}
    [[ $state != Z && $state != X ]]
}

_ql_index_of() {
    local name=$1 i
    for (( i = ${#_QL_NAMES[@]} - 1; i >= 0; i-- )); do
        if [[ ${_QL_NAMES[i]} == "$name" && ${_QL_RUNNING[i]} == 1 ]]; then
            _QL_INDEX=$i
            return 0
        fi
    done
    return 1
}

_ql_is_running() { _ql_index_of "$1" && _ql_alive "${_QL_PIDS[_QL_INDEX]}"; }

# _ql_start NAME CMD...: start CMD in the background from $HOME with its
# output in logs/NAME.out and logs/NAME.err; the pid is in _QL_LAST_PID.
_ql_start() {
    local name=$1; shift
    local logs=$QL_SANDBOX/logs
    ( cd "${HOME:-/}" && exec "${_QL_RUN_AS[@]}" "$@" ) >"$logs/$name.out" 2>"$logs/$name.err" </dev/null &
    _QL_LAST_PID=$!
    _QL_NAMES+=("$name")
    _QL_PIDS+=("$_QL_LAST_PID")
    _QL_RUNNING+=(1)
    ql_log "started $name (pid $_QL_LAST_PID): $*"
}

# _ql_stop_pid PID [TIMEOUT]: SIGTERM, wait, SIGKILL if needed, reap.
# Returns the exit status when PID is a child of this shell.
_ql_stop_pid() {
    local pid=$1 timeout=${2:-5}
    if _ql_alive "$pid"; then
        kill -TERM "$pid" 2>/dev/null || true
        if ! ql_wait_until "$timeout" ! _ql_alive "$pid"; then
            ql_log "pid $pid ignored SIGTERM for ${timeout}s; killing it"
            kill -KILL "$pid" 2>/dev/null || true
            ql_wait_until 5 ! _ql_alive "$pid" || ql_log "pid $pid survived SIGKILL"
        fi
    fi
    local rc=0
    wait "$pid" 2>/dev/null || rc=$?
    return "$rc"
}

# ql_process_stop NAME [TIMEOUT]: stop a process the harness started
# (xvfb, dbus, trayer, openbox, xcompmgr, app.N, or a ql_spawn name); the
# status is the process's exit status.
ql_process_stop() {
    local name=$1 timeout=${2:-5}
    _ql_index_of "$name" || { ql_log "no running process named $name"; return 1; }
    local i=$_QL_INDEX rc=0
    _ql_stop_pid "${_QL_PIDS[i]}" "$timeout" || rc=$?
    _QL_RUNNING[i]=0
    ql_log "stopped $name (pid ${_QL_PIDS[i]}, status $rc)"
    return "$rc"
}

# ql_spawn NAME CMD...: run a helper (a fake service, a second window...) in
# the test's environment; stopped with the desktop. Pid in QL_SPAWNED_PID.
# Call it directly, not inside $(...), or the pid is lost.
ql_spawn() {
    local name=$1; shift
    _ql_start "$name" "$@"
    # shellcheck disable=SC2034  # for the tests
    QL_SPAWNED_PID=$_QL_LAST_PID
}

# ql_desktop_pids: "NAME PID" of every process the harness started, stopped
# ones included.
ql_desktop_pids() {
    local i
    for i in "${!_QL_NAMES[@]}"; do
        printf '%s %s\n' "${_QL_NAMES[i]}" "${_QL_PIDS[i]}"
    done
}

# Processes carrying this run's tag that the bookkeeping does not know about.
_ql_find_strays() {
    local f pid strays=()
    # grep must not see the tag in its own environment.
    while IFS= read -r f; do
        pid=${f#/proc/}
        pid=${pid%/environ}
        [[ $pid == "$$" || $pid == "$BASHPID" ]] && continue
        _ql_alive "$pid" && strays+=("$pid")
    done < <(env -u QL_SESSION_TAG grep -lzxF "QL_SESSION_TAG=$QL_SESSION_TAG" \
                 /proc/[0-9]*/environ 2>/dev/null)
    printf '%s\n' "${strays[@]}"
}

# ql_desktop_stop: stop everything the harness started, newest first, each by
# pid with a bound, then kill any process of this run that escaped (listed
# in QL_STRAYS). Safe to call more than once.
ql_desktop_stop() {
    local i
    for (( i = ${#_QL_NAMES[@]} - 1; i >= 0; i-- )); do
        [[ ${_QL_RUNNING[i]} == 1 ]] || continue
        local rc=0
        _ql_stop_pid "${_QL_PIDS[i]}" 5 || rc=$?
        _QL_RUNNING[i]=0
        ql_log "stopped ${_QL_NAMES[i]} (pid ${_QL_PIDS[i]}, status $rc)"
    done
    local strays pid comm
    strays=$(_ql_find_strays)
    QL_STRAYS=
    for pid in $strays; do
        comm=$(cat "/proc/$pid/comm" 2>/dev/null) || comm='?'
        ql_log "stray process $pid ($comm) outlived the test; killing it"
        QL_STRAYS+="$pid($comm) "
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in $strays; do
        if ! ql_wait_until 3 ! _ql_alive "$pid"; then
            kill -KILL "$pid" 2>/dev/null || true
            ql_wait_until 3 ! _ql_alive "$pid" || ql_log "stray $pid survived SIGKILL"
        fi
    done
    return 0
}

# ---------------------------------------------------------------- sandbox

# ql_sandbox: a fresh folder holding HOME, the XDG folders, a stand-in for
# /etc/xdg (exported as QL_ETC_XDG), XDG_RUNTIME_DIR (0700) and TMPDIR.
# Called by ql_desktop_start when the test has not called it.
ql_sandbox() {
    [[ -n $QL_SANDBOX ]] && return 0
    QL_SANDBOX=$(mktemp -d "$_QL_ORIG_TMPDIR/ql-$QL_TEST_NAME.XXXXXX")
    mkdir -p "$QL_SANDBOX"/{home/.config,home/.local/share,home/.local/state,home/.cache} \
             "$QL_SANDBOX"/{etc-xdg,tmp,logs,desktop} "$QL_SANDBOX/run"
    chmod 0700 "$QL_SANDBOX/run"
    export HOME=$QL_SANDBOX/home
    export XDG_CONFIG_HOME=$HOME/.config
    export XDG_DATA_HOME=$HOME/.local/share
    export XDG_STATE_HOME=$HOME/.local/state
    export XDG_CACHE_HOME=$HOME/.cache
    export XDG_CONFIG_DIRS=$QL_SANDBOX/etc-xdg
    export QL_ETC_XDG=$XDG_CONFIG_DIRS
    export XDG_RUNTIME_DIR=$QL_SANDBOX/run
    export TMPDIR=$QL_SANDBOX/tmp
    # Nothing from the caller's session may leak in.
    unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY XDG_SESSION_TYPE \
          XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION \
          GTK_MODULES GTK3_MODULES GDK_SCALE GDK_DPI_SCALE XAUTHORITY LANGUAGE LC_ALL
    export LANG=${QL_LANG:-C.UTF-8}
    # Settings writes stay in memory instead of needing dconf on the bus.
    export GSETTINGS_BACKEND=memory
    ql_log "sandbox $QL_SANDBOX"
}

# ---------------------------------------------------------------- desktop

_ql_need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || ql_skip "$tool is not installed"
    done
}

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

# ---------------------------------------------------------------- the program

# ql_app_start [ARGS]: start the program in the background (from $HOME, with
# the sandbox environment; prefix VAR=value to change it for this start).
# Pid in QL_APP_PID; logs in logs/app.N.{out,err}. Call directly, not in $(...).
ql_app_start() {
    [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]] || ql_fail "ql_app_start before ql_desktop_start"
    [[ -x $QL_APP ]] || ql_fail "program not found or not executable: $QL_APP"
    _QL_APP_COUNT=$(( _QL_APP_COUNT + 1 ))
    _ql_start "app.$_QL_APP_COUNT" "$QL_APP" "$@"
    QL_APP_PID=$_QL_LAST_PID
    QL_APP_ERR=$QL_SANDBOX/logs/app.$_QL_APP_COUNT.err
    QL_APP_OUT=$QL_SANDBOX/logs/app.$_QL_APP_COUNT.out
}

ql_app_pid() {
    [[ -n $QL_APP_PID ]] || return 1
    printf '%s\n' "$QL_APP_PID"
}

# ql_app_stderr / ql_app_stdout: log files of the latest start.
ql_app_stderr() { printf '%s\n' "${QL_APP_ERR:?no app started}"; }
ql_app_stdout() { printf '%s\n' "${QL_APP_OUT:?no app started}"; }

ql_app_running() { [[ -n $QL_APP_PID ]] && _ql_alive "$QL_APP_PID"; }

_ql_mark_stopped() {
    local i
    for i in "${!_QL_PIDS[@]}"; do
        [[ ${_QL_PIDS[i]} == "$1" ]] && _QL_RUNNING[i]=0
    done
    return 0
}

# ql_app_wait_exit TIMEOUT [PID]: wait for the program (latest start unless
# PID) to exit; the status is its exit status, 124 when it is still running.
ql_app_wait_exit() {
    local timeout=$1 pid=${2:-$QL_APP_PID}
    [[ -n $pid ]] || ql_fail "ql_app_wait_exit: no app started"
    if ! ql_wait_until "$timeout" ! _ql_alive "$pid"; then
        ql_log "pid $pid still running after ${timeout}s"
        return 124
    fi
    local rc=0
    wait "$pid" 2>/dev/null || rc=$?
    _ql_mark_stopped "$pid"
    return "$rc"
}

# ql_app_stop [TIMEOUT] [PID]: SIGTERM (SIGKILL after TIMEOUT, default 5 s);
# the status is the program's exit status.
ql_app_stop() {
    local timeout=${1:-5} pid=${2:-$QL_APP_PID} rc=0
    [[ -n $pid ]] || ql_fail "ql_app_stop: no app started"
    _ql_stop_pid "$pid" "$timeout" || rc=$?
    _ql_mark_stopped "$pid"
    return "$rc"
}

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
