#!/usr/bin/env bash
# Quietlight on Wayland beside X11, in one run: idle CPU per minute and memory of the installed
# program on a headless sway (layer-shell, org_kde_kwin_idle) and on Xvfb at the same time, then
# how soon a key press takes the overlay away on sway.
#
#   bench/wayland.sh [--quick]        (QL_PREFIX: the install prefix, default build/stage)
#
# It runs on the desktop test harness (tests/desktop/lib/sway_harness.sh): sway and everything
# on it run as the test user when started as root. Figures can be changed with IDLE_S and
# UNDIM_TRIALS, FADE_TRIALS. The undim time is measured from the return of the key's wtype to the first grim
# capture that reads the output lit, so it includes up to one capture; the capture time alone
# is reported beside it.
#
# Beside the program on sway, and measured the same way: the bare wxGTK tray program (BARE_BIN,
# default build/bench/bare_tray/bench_bare_tray; GDK_GL=disable, as Quietlight runs) and, when
# QL_BEFORE_BIN names one, an earlier build of the program (with a session bus of its own).
# Start-up to the tray icon and xautolock are measured by bench/run.sh on X11 only: there is no
# XEmbed tray on sway to time the icon by, and xautolock is an X11 program.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(dirname "$here")
: "${QL_PREFIX:=$top/build/stage}"
BARE_BIN=${BARE_BIN:-$top/build/bench/bare_tray/bench_bare_tray}
QL_BEFORE_BIN=${QL_BEFORE_BIN:-}
export QL_PREFIX QL_TEST_NAME=bench_wayland BARE_BIN QL_BEFORE_BIN
quick=0
[[ ${1:-} == --quick ]] && quick=1
if ((quick)); then IDLE_S=${IDLE_S:-20} UNDIM_TRIALS=${UNDIM_TRIALS:-3} FADE_TRIALS=${FADE_TRIALS:-3}; else
    IDLE_S=${IDLE_S:-60} UNDIM_TRIALS=${UNDIM_TRIALS:-10} FADE_TRIALS=${FADE_TRIALS:-10}; fi
# The fade measured (the default length) and the window of each of its CPU figures.
FADE_MS=2000
FADE_WINDOW_S=2.3 FADE_WINDOW_US=2300000
WARMUP_S=35   # past the program's settling at 30 s

source "$top/tests/desktop/lib/sway_harness.sh"
source "$top/tests/desktop/fixtures/core_lib.sh"
source "$here/lib.sh"

ql_wl_start
_ql_need wtype Xvfb
core_write "$(core_user_ini)" '[NPrefs/app_ints]' '0=3600' '1=200'
# The same program under a second name, so that the single-instance check lets both run.
mkdir -p "$QL_SANDBOX/bin"
ln -s "$QL_APP" "$QL_SANDBOX/bin/quietlight-x11"
[[ -n $QL_BEFORE_BIN ]] && ln -s "$QL_BEFORE_BIN" "$QL_SANDBOX/bin/quietlight-before"
mkdir -p "$QL_SANDBOX/bus-before"
ql_wayland_own "$HOME" "$QL_SANDBOX/bin" "$QL_SANDBOX/bus-before"

# An X server beside sway, for the X11 row.
n=$(( 200 + RANDOM % 40 ))
while [[ -e /tmp/.X$n-lock ]]; do n=$(( n + 1 )); done
ql_spawn xvfb Xvfb ":$n" -screen 0 1280x800x24 -noreset -nolisten tcp
ql_wait_until 20 env DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 || ql_fail "Xvfb did not start"

ql_app_start
sway_pid=$QL_APP_PID
QL_APP=$QL_SANDBOX/bin/quietlight-x11 DISPLAY=":$n" GDK_BACKEND=x11 WAYLAND_DISPLAY= \
    XDG_SESSION_TYPE=x11 ql_app_start
x11_pid=$QL_APP_PID
declare -A pid=([sway]=$sway_pid [x11]=$x11_pid) c0 c1 w0 w1 rss anon pss libs
keys=(sway x11)
if [[ -n $QL_BEFORE_BIN ]]; then
    # Its own session bus, so that each program may take the screen-saver service as it would
    # on this desktop alone.
    _ql_start bus-before dbus-daemon --session --nofork --nopidfile \
        --address="unix:path=$QL_SANDBOX/bus-before/bus"
    bus_before_pid=$_QL_LAST_PID
    ql_wait_until 20 test -S "$QL_SANDBOX/bus-before/bus" || ql_fail "second session bus did not start"
    QL_APP=$QL_SANDBOX/bin/quietlight-before DBUS_SESSION_BUS_ADDRESS="unix:path=$QL_SANDBOX/bus-before/bus" \
        ql_app_start
    pid[before]=$QL_APP_PID
    keys+=(before)
fi
if [[ -x $BARE_BIN ]]; then
    _ql_start bare env GDK_GL=disable "$BARE_BIN"
    pid[bare]=$_QL_LAST_PID
    keys+=(bare)
fi
ql_log "idle cost: ${WARMUP_S} s warm-up, ${IDLE_S} s measured"
sleep "$WARMUP_S"   # start-up work is not idle cost
for k in "${keys[@]}"; do
    kill -0 "${pid[$k]}" 2>/dev/null || ql_fail "$k ended during the warm-up"
    c0[$k]=$(bench_cpu_sched_ms "${pid[$k]}")
    w0[$k]=$(bench_ctxt_switches "${pid[$k]}")
done
t0=$(date +%s.%N)
sleep "$IDLE_S"     # the measured idle time
t1=$(date +%s.%N)
for k in "${keys[@]}"; do
    c1[$k]=$(bench_cpu_sched_ms "${pid[$k]}")
    w1[$k]=$(bench_ctxt_switches "${pid[$k]}")
    rss[$k]=$(bench_rollup_kib "${pid[$k]}" Rss)
    pss[$k]=$(bench_rollup_kib "${pid[$k]}" Pss)
    anon[$k]=$(bench_status_kib "${pid[$k]}" RssAnon)
    libs[$k]=$(bench_libs "${pid[$k]}" | wc -l)
done
per_min() { awk -v a="$1" -v b="$2" -v s="$t0" -v e="$t1" 'BEGIN {printf "%.1f", (b - a) * 60 / (e - s)}'; }
ql_app_stop 5 "$x11_pid" || true
ql_app_stop 5 "$sway_pid" || true
[[ -n ${pid[before]:-} ]] && { ql_app_stop 5 "${pid[before]}" || true; _ql_stop_pid "$bus_before_pid" || true; }
[[ -n ${pid[bare]:-} ]] && { _ql_stop_pid "${pid[bare]}" || true; }
declare -A label=([sway]="quietlight on sway (layer-shell, org_kde_kwin_idle)"
    [before]="quietlight before, on sway" [bare]="bare tray program on sway (GDK_GL=disable)"
    [x11]="quietlight on Xvfb beside it (X11 windows, X screen saver)")
mib() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
verdict() { if awk "BEGIN {exit !($1)}"; then echo pass; else echo "**miss**"; fi; }

# ---- undim time on sway, at a 10 s delay
core_write "$(core_user_ini)" '[NPrefs/app_ints]' '0=10' '1=200' "2=$FADE_MS"
ql_wayland_own "$HOME"
ql_app_start
dimmed() { ql_sway_grey_near HEADLESS-1 640 400 55 3; }
lit() { ql_sway_grey_near HEADLESS-1 640 400 255 3; }
undim=() grab=()
for ((i = 0; i < UNDIM_TRIALS; i++)); do
    ql_wait_until 30 dimmed || ql_fail "not dimmed for trial $i"
    _ql_now; g0=$_QL_NOW; ql_sway_grey HEADLESS-1 640 400 >/dev/null; _ql_now
    grab+=($(( (_QL_NOW - g0) / 1000 )))
    ql_wl_key space
    _ql_now; k=$_QL_NOW
    ql_wait_until 5 lit || ql_fail "not undimmed in trial $i"
    _ql_now; undim+=($(( (_QL_NOW - k) / 1000 )))
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# ---- the fade on sway: the program's and sway's CPU over a fade against lit and dimmed windows
# Each trial, from a lit screen (a key press; the next idle dimming is 10 s away): a lit window,
# a window from "quietlight --dim-now" through the fade, a fully dimmed window, each
# FADE_WINDOW_S long and measured from the scheduler's counts; nothing reads pixels meanwhile,
# since grim's captures cost sway too. The steps are read apart, by grim in a loop over a few
# more fades: one capture takes some milliseconds, so it sees a lower bound of the steps.
ql_log "fade: $FADE_TRIALS trials of ${FADE_MS} ms"
app_pid=$QL_APP_PID
for i in "${!_QL_NAMES[@]}"; do [[ ${_QL_NAMES[i]} == sway ]] && compositor_pid=${_QL_PIDS[i]}; done
dim_now() { _ql_as "$QL_APP" --dim-now >/dev/null 2>&1; }
fade_load0=$(cut -d' ' -f1-3 /proc/loadavg)
declare -A fcpu=()
for ((i = 0; i < FADE_TRIALS; i++)); do
    ql_wl_key space
    ql_wait_until 5 lit || ql_fail "not lit before fade trial $i"
    for w in lit fade dimmed; do
        a0=$(bench_cpu_sched_ms "$app_pid"); s0=$(bench_cpu_sched_ms "$compositor_pid")
        if [[ $w == fade ]]; then dim_now & fi
        sleep "$FADE_WINDOW_S"
        [[ $w == fade ]] && { wait $! || ql_fail "--dim-now failed in fade trial $i"; }
        fcpu[$w-app]+="$(awk -v a="$a0" -v b="$(bench_cpu_sched_ms "$app_pid")" 'BEGIN {printf "%.1f", b - a}') "
        fcpu[$w-sway]+="$(awk -v a="$s0" -v b="$(bench_cpu_sched_ms "$compositor_pid")" 'BEGIN {printf "%.1f", b - a}') "
    done
    ql_wait_until 2 dimmed || ql_fail "not dimmed after fade trial $i"
done
ql_wl_key space
ql_wait_until 5 lit || ql_fail "not lit after the fade trials"
# Median (min-max) of the numbers given.
spread() { printf '%s\n' "$@" | bench_stats | awk '{printf "%s (%s–%s)", $1, $2, $3}'; }
# The fade window minus the mean of the lit and dimmed ones, trial by trial.
fade_extra() {
    paste <(tr ' ' '\n' <<<"${fcpu[lit-$1]}") <(tr ' ' '\n' <<<"${fcpu[fade-$1]}") <(tr ' ' '\n' <<<"${fcpu[dimmed-$1]}") |
        awk 'NF == 3 {printf "%.1f\n", $2 - ($1 + $3) / 2}' | bench_stats | awk '{printf "**%s** (%s–%s)", $1, $2, $3}'
}
sampled=() captures=()
for ((i = 0; i < 3; i++)); do
    ql_wl_key space
    ql_wait_until 5 lit || ql_fail "not lit before sampled fade $i"
    _ql_now; f0=$_QL_NOW
    dim_now &
    n=0 changes=0 prev=255
    while _ql_now; (( _QL_NOW - f0 < FADE_WINDOW_US )); do
        g=$(ql_sway_grey HEADLESS-1 640 400) || continue
        n=$((n + 1))
        [[ $g != "$prev" ]] && changes=$((changes + 1)) prev=$g
    done
    wait $! || true
    sampled+=("$changes") captures+=("$n")
done
ql_wl_key space
fade_load1=$(cut -d' ' -f1-3 /proc/loadavg)

cat <<REPORT

## Quietlight on sway and on X11 ($(date '+%Y-%m-%d %H:%M'), load $(cut -d' ' -f1-3 /proc/loadavg))

| | CPU per idle minute (ms) | wake-ups per idle minute | RSS (MiB) | PSS (MiB) | anonymous (MiB) | shared libraries |
|---|---:|---:|---:|---:|---:|---:|
$(for k in "${keys[@]}"; do
    echo "| ${label[$k]} | $(per_min "${c0[$k]}" "${c1[$k]}") | $(per_min "${w0[$k]}" "${w1[$k]}") | $(mib "${rss[$k]}") | $(mib "${pss[$k]}") | $(mib "${anon[$k]}") | ${libs[$k]} |"
done)

Idle window ${IDLE_S} s after ${WARMUP_S} s of warm-up, all programs at once. Wake-ups are the
context switches of all of a program's threads.
$(if [[ -n ${pid[bare]:-} ]]; then
    b_cpu=$(per_min "${c0[bare]}" "${c1[bare]}")
    echo
    echo "Goals on sway, against the bare program (start-up: bench/run.sh, X11 only):"
    echo
    echo "| Goal | bare program | $(for k in sway ${pid[before]:+before}; do printf '%s | | ' "${label[$k]}"; done)"
    echo "|---|---:|$(for k in sway ${pid[before]:+before}; do printf -- '---:|---|'; done)"
    row() { local line="| $1 | $2"; shift 2; while (($#)); do line+=" | $1 | $2"; shift 2; done; echo "$line |"; }
    cells() {
        local k=$1 cpu wake
        cpu=$(per_min "${c0[$k]}" "${c1[$k]}"); wake=$(per_min "${w0[$k]}" "${w1[$k]}")
        case $2 in
            cpu) echo "$cpu ms" "$(verdict "$cpu <= $b_cpu / 2")" ;;
            wake) echo "$wake" "$(verdict "$wake <= 5")" ;;
            rss) echo "$(mib "${rss[$k]}") MiB" "$(verdict "${rss[$k]} <= ${rss[bare]} + 2048")" ;;
            libs) echo "${libs[$k]}" "$(verdict "${libs[$k]} <= ${libs[bare]} + 5")" ;;
        esac
    }
    goal() {
        local text=$1 floor=$2 what=$3 k args=()
        for k in sway ${pid[before]:+before}; do
            local c; c=$(cells "$k" "$what"); args+=("${c% *}" "${c##* }")
        done
        row "$text" "$floor" "${args[@]}"
    }
    goal "idle CPU per minute ≤ half the bare program's" "$b_cpu ms" cpu
    goal "wake-ups per idle minute ≤ 5" "$(per_min "${w0[bare]}" "${w1[bare]}")" wake
    goal "RSS within 2 MiB of the bare program's" "$(mib "${rss[bare]}") MiB" rss
    goal "shared libraries within 5 of the bare program's" "${libs[bare]}" libs
fi)

Undim on sway, key press to a lit output, ${UNDIM_TRIALS} trials: median $(median "${undim[@]}") ms
(all: ${undim[*]}); one grim capture alone: median $(median "${grab[@]}") ms.

### The fade on sway (${FADE_MS} ms to opacity 200, ${FADE_TRIALS} trials; load before: $fade_load0, after: $fade_load1)

CPU ms over windows of ${FADE_WINDOW_S} s from the scheduler's counts of all threads: lit, from
\`quietlight --dim-now\` through the fade, and fully dimmed, in a row each trial; one fade costs the
fade window minus the mean of the other two (median (min–max) over the trials).

| Process | lit window | fade window | dimmed window | one fade costs |
|---|---:|---:|---:|---:|
| quietlight | $(spread ${fcpu[lit-app]}) | $(spread ${fcpu[fade-app]}) | $(spread ${fcpu[dimmed-app]}) | $(fade_extra app) |
| sway (the compositor, pixman renderer) | $(spread ${fcpu[lit-sway]}) | $(spread ${fcpu[fade-sway]}) | $(spread ${fcpu[dimmed-sway]}) | $(fade_extra sway) |

Steps seen by grim in a loop over ${FADE_WINDOW_S} s from \`--dim-now\`, three fades: ${sampled[*]} changes of
the grey in ${captures[*]} captures (a lower bound: one capture alone takes a median $(median "${grab[@]}") ms,
so steps between two captures are not seen).
REPORT
