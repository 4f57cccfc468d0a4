# shellcheck shell=bash
#
# Desktop test harness, processes: time, the log and the ways a test ends, bounded
# waits, the processes the harness starts (by pid, each stopped with a bound, with
# the strays of the run found by their tag), and the sandbox every test runs in.
# Sourced by harness.sh.

# Every process the harness started: name, pid, and whether it still runs.
_QL_NAMES=()
_QL_PIDS=()
_QL_RUNNING=()
_QL_EXIT_HOOKS=()
# A command that runs what follows as another user (the Wayland harness's test user); empty
# for the invoking user.
_QL_RUN_AS=()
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

_ql_need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || ql_skip "$tool is not installed"
    done
}
