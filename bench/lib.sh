# shellcheck shell=bash
# Desktop and process helpers for bench/run.sh (sourced, bash).
#
# Everything started here is recorded in BENCH_PIDS and ended by bench_stop_all, by pid, with a
# wait: nothing on this machine reaps orphans.

BENCH_PIDS=()

bench_log() { printf '%s\n' "$*" >&2; }

# Waits until "$@" succeeds, checking every 50 ms, for at most $1 seconds.
bench_wait_for() {
    local limit=$1; shift
    local deadline=$((SECONDS + limit))
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
}

# Starts "$@" in the background, records its pid and puts it in BENCH_LAST_PID.
bench_spawn() {
    local log=$1; shift
    "$@" >>"$log" 2>&1 &
    BENCH_LAST_PID=$!
    BENCH_PIDS+=("$BENCH_LAST_PID")
}

# Ends one process started by bench_spawn: SIGTERM, SIGKILL after 5 s, then waits for it.
bench_stop() {
    local pid=$1 i
    if kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid" 2>/dev/null || true
        for ((i = 0; i < 100; i++)); do
            kill -0 "$pid" 2>/dev/null || break
            # A zombie answers kill -0 until waited for; /proc tells it apart.
            [[ $(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null) == Z ]] && break
            sleep 0.05
        done
        kill -KILL "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
    local kept=() p
    for p in "${BENCH_PIDS[@]}"; do [[ $p == "$pid" ]] || kept+=("$p"); done
    BENCH_PIDS=("${kept[@]}")
}

bench_stop_all() {
    local i
    for ((i = ${#BENCH_PIDS[@]} - 1; i >= 0; i--)); do bench_stop "${BENCH_PIDS[i]}"; done
}

# Waits up to 20 s for display :$1 to answer; fails at once if its Xvfb (pid $2) has ended.
bench_display_up() {
    local deadline=$((SECONDS + 20))
    until DISPLAY=":$1" xdpyinfo >/dev/null 2>&1; do
        kill -0 "$2" 2>/dev/null || return 1
        [[ $(awk '{print $3}' "/proc/$2/stat" 2>/dev/null) == Z ]] && return 1
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
}

bench_panel_listed() {
    local panel
    panel=$(xdotool search --onlyvisible --name '^panel$' 2>/dev/null | head -n1)
    [[ -n $panel ]] || return 1
    xprop -root _NET_CLIENT_LIST | grep -qi "$(printf '0x%x' "$panel")"
}

# Starts Xvfb on a free display, a private session bus, the trayer panel and openbox, in that
# order. Sets DISPLAY, DBUS_SESSION_BUS_ADDRESS and BENCH_XVFB_PID (the X server's pid). Uses
# $BENCH_TMP for its sockets and logs.
# Display numbers are drawn from a high range, away from the :0 that tools assume by default;
# a number taken by someone else between the check and the start makes Xvfb exit, and the next
# one is tried.
bench_start_desktop() {
    local size=$1 n attempt
    unset DISPLAY
    for ((attempt = 0; attempt < 20; attempt++)); do
        n=$((200 + RANDOM % 700))
        [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
        bench_spawn "$BENCH_TMP/xvfb.log" Xvfb ":$n" -screen 0 "${size}x24" -noreset -nolisten tcp
        if bench_display_up "$n" "$BENCH_LAST_PID"; then
            export DISPLAY=":$n"
            BENCH_XVFB_PID=$BENCH_LAST_PID
            break
        fi
        bench_stop "$BENCH_LAST_PID"
    done
    [[ ${DISPLAY:-} == ":$n" ]] || { bench_log "Xvfb did not start"; return 1; }

    export DBUS_SESSION_BUS_ADDRESS="unix:path=$BENCH_TMP/bus"
    bench_spawn "$BENCH_TMP/dbus.log" dbus-daemon --session --nofork --nopidfile \
        --address="$DBUS_SESSION_BUS_ADDRESS"
    bench_wait_for 20 test -S "$BENCH_TMP/bus" || { bench_log "session bus did not start"; return 1; }

    # The panel before the window manager: started the other way round it is often left
    # unmapped.
    bench_spawn "$BENCH_TMP/trayer.log" trayer --edge top --align right --widthtype request \
        --height 32 --SetDockType true --SetPartialStrut true
    bench_wait_for 20 xdotool search --onlyvisible --name '^panel$' || { bench_log "no tray panel"; return 1; }
    bench_spawn "$BENCH_TMP/openbox.log" openbox --sm-disable
    bench_wait_for 20 bench_panel_listed || { bench_log "openbox does not manage the panel"; return 1; }
}

# /proc helpers: CPU time of a whole process in ms, from the clock ticks of /proc/PID/stat
# (utime + stime, all threads), and from the scheduler's nanosecond counts of its live threads.
bench_cpu_ticks_ms() {
    local pid=$1 hz
    hz=$(getconf CLK_TCK)
    sed 's/.*) //' "/proc/$pid/stat" | awk -v hz="$hz" '{printf "%.0f", ($12 + $13) * 1000 / hz}'
}

bench_cpu_sched_ms() {
    local pid=$1
    cat /proc/"$pid"/task/*/schedstat 2>/dev/null | awk '{ns += $1} END {printf "%.1f", ns / 1e6}'
}

# A field of /proc/PID/status, in KiB.
bench_status_kib() {
    awk -v key="$2:" '$1 == key {print $2}' "/proc/$1/status"
}

# Whether the OpenGL stack is mapped in the process: prints the matching libraries, or "none".
bench_gl_libs() {
    local libs
    libs=$(awk '{print $6}' "/proc/$1/maps" | grep -E 'LLVM|_dri\.so|libGLX_mesa|libEGL_mesa|libgallium' |
        xargs -r -n1 basename | sort -u | paste -sd, -)
    echo "${libs:-none}"
}

# Median, minimum and maximum of numbers on stdin: "median min max", or "NA NA NA".
bench_stats() {
    sort -g | awk '{v[NR] = $1} END {
        if (NR == 0) { print "NA NA NA"; exit }
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.1f %.1f %.1f\n", m, v[1], v[NR] }'
}

# Context switches of all the live threads of a process, voluntary and not: each is a wake-up
# of one of its threads (or a preemption, which costs the same).
bench_ctxt_switches() {
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '$1 == "voluntary_ctxt_switches:" || $1 == "nonvoluntary_ctxt_switches:" {n += $2}
             END {print n + 0}'
}

# A field of /proc/PID/smaps_rollup (Rss, Pss, Pss_Anon, ...), in KiB.
bench_rollup_kib() {
    awk -v key="$2:" '$1 == key {print $2}' "/proc/$1/smaps_rollup"
}

# The shared libraries mapped in a process, one name a line (the loader itself included).
bench_libs() {
    awk '$6 ~ /\.so(\.[0-9.]+)?$/ {n = split($6, part, "/"); print part[n]}' "/proc/$1/maps" | sort -u
}

# The options every benchmark takes: --quick (fewer and shorter samples) and --check (the goals
# of bench/goals.txt checked at the end). Sets quick and check to 0 or 1; exits 2 on another.
bench_options() {
    local arg
    quick=0 check=0
    for arg in "$@"; do
        case $arg in
            --quick) quick=1 ;;
            --check) check=1 ;;
            *) echo "usage: $0 [--quick] [--check]" >&2; exit 2 ;;
        esac
    done
}
