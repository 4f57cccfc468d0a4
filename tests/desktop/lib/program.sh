# shellcheck shell=bash
#
# Desktop test harness, the program: starting the installed program in the
# sandbox, its logs, waiting for it to end and stopping it. Sourced by harness.sh.

_QL_APP_COUNT=0
QL_APP_PID=
QL_APP_ERR=
QL_APP_OUT=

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

