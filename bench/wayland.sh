#!/usr/bin/env bash
# Quietlight on Wayland beside X11, in one run: idle CPU per minute and memory of the installed
# program on a headless sway (layer-shell, org_kde_kwin_idle) and on Xvfb at the same time, how
# soon a key press takes the overlay away on sway, and what a fade costs the program and the
# compositor on sway and on a headless KWin, with the steps that reach the screen.
#
#   bench/wayland.sh [--quick] [--check]
#
#   QL_PREFIX         the install prefix (default build/stage)
#   QL_BEFORE_PREFIX  optional: the install prefix of an earlier build, measured beside it
#                     ("before"; its layer-shell module and helpers are found there, as installed)
#   QL_BEFORE_BIN     or its program alone (default $QL_BEFORE_PREFIX/bin/quietlight)
#   QL_BENCH_KWIN=0   leaves the KWin part out
# --check then checks the goals of bench/goals.txt (bench/check_goals.sh) and exits 1 with a
# line for each goal missed.
#
# Each compositor runs in a part of its own (this script again, with QL_BENCH_PART=sway or
# kwin), on the desktop test harness (tests/desktop/lib/sway_harness.sh, kwin_harness.sh): the
# compositor and everything on it run as the test user when started as root. Figures can be
# changed with IDLE_S, UNDIM_TRIALS and FADE_TRIALS. The undim time is measured from the return
# of the key's wtype to the first grim capture that reads the output lit, so it includes up to
# one capture; the capture time alone is reported beside it.
#
# Beside the program on sway, and measured the same way: the bare wxGTK tray program (BARE_BIN,
# default build/bench/bare_tray/bench_bare_tray; GDK_GL=disable, as Quietlight runs) and the
# earlier build when given (with a session bus of its own). Start-up to the tray icon and
# xautolock are measured by bench/run.sh on X11 only: there is no XEmbed tray on sway to time
# the icon by, and xautolock is an X11 program.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(dirname "$here")
: "${QL_PREFIX:=$top/build/stage}"
BARE_BIN=${BARE_BIN:-$top/build/bench/bare_tray/bench_bare_tray}
QL_BEFORE_PREFIX=${QL_BEFORE_PREFIX:-}
QL_BEFORE_BIN=${QL_BEFORE_BIN:-${QL_BEFORE_PREFIX:+$QL_BEFORE_PREFIX/bin/quietlight}}
export QL_PREFIX BARE_BIN QL_BEFORE_BIN
# shellcheck source=lib.sh
source "$here/lib.sh"
bench_options "$@"
if ((quick)); then IDLE_S=${IDLE_S:-20} UNDIM_TRIALS=${UNDIM_TRIALS:-3} FADE_TRIALS=${FADE_TRIALS:-3}; else
    IDLE_S=${IDLE_S:-60} UNDIM_TRIALS=${UNDIM_TRIALS:-10} FADE_TRIALS=${FADE_TRIALS:-10}; fi
export IDLE_S UNDIM_TRIALS FADE_TRIALS
# The fade measured (the default length) and the window of each of its CPU figures.
FADE_MS=2000
FADE_WINDOW_S=2.3 FADE_WINDOW_US=2300000
WARMUP_S=35   # past the program's settling at 30 s
# Fades sampled for their steps, per build.
SAMPLED_FADES=3

# ---------------------------------------------------------------- the whole run
# Runs the parts one after another, each on a compositor of its own, then prints their reports
# as one and keeps the figures for bench/check_goals.sh.
if [[ -z ${QL_BENCH_PART:-} ]]; then
    if [[ -n $QL_BEFORE_BIN ]]; then
        [[ -x $QL_BEFORE_BIN ]] || { echo "not built: $QL_BEFORE_BIN (see bench/README.md)" >&2; exit 1; }
        # Without its own module the before build would draw its overlays with GTK on sway.
        [[ -e $(dirname "$(readlink -f "$QL_BEFORE_BIN")")/../libexec/quietlight/quietlight-layer-shell.so ]] ||
            { echo "$QL_BEFORE_BIN has no libexec/quietlight/quietlight-layer-shell.so beside it: install it into a prefix (see bench/README.md)" >&2; exit 1; }
    fi
    out=$(mktemp -d /tmp/ql-bench-wayland.XXXXXX)
    chmod 755 "$out"
    trap 'rm -rf "$out"' EXIT
    started=$SECONDS
    parts=(sway)
    [[ ${QL_BENCH_KWIN:-1} == 0 ]] || parts+=(kwin)
    for part in "${parts[@]}"; do
        rc=0
        QL_BENCH_PART=$part QL_BENCH_OUT=$out bash "$here/wayland.sh" || rc=$?
        if ((rc == 77)); then
            printf '\n## %s\n\nNot measured: its desktop could not start here (the part was skipped; its log above says why).\n' \
                "$part" >"$out/$part.md"
        elif ((rc != 0)); then
            echo "the $part part failed (exit $rc)" >&2; exit 1
        fi
    done
    mkdir -p "$here/results"
    {
        echo "# Quietlight on Wayland$( ((quick)) && echo ' (quick run)')"
        echo
        echo "Program: \`$QL_PREFIX/bin/quietlight\`${QL_BEFORE_BIN:+; before: \`$QL_BEFORE_BIN\`}; $(nproc) CPUs;" \
            "the whole run took $((SECONDS - started)) s."
        for part in "${parts[@]}"; do cat "$out/$part.md"; done
    } >"$here/results/wayland.md"
    cat "$out"/*.figures >"$here/results/wayland.figures" 2>/dev/null || : >"$here/results/wayland.figures"
    cat "$here/results/wayland.md"
    ((check)) || exit 0
    echo
    exec "$here/check_goals.sh" "$here/results/wayland.figures"
fi

part=$QL_BENCH_PART
export QL_TEST_NAME=bench_wayland_$part
report=$QL_BENCH_OUT/$part.md figures=$QL_BENCH_OUT/$part.figures
# shellcheck source=/dev/null  # sway_harness.sh or kwin_harness.sh
source "$top/tests/desktop/lib/${part}_harness.sh"
source "$top/tests/desktop/fixtures/core_lib.sh"

ql_wl_start
# The point every reading takes: the middle of the first output.
case $part in
    sway) PROBE_AT="HEADLESS-1 640 400" compositor_label="sway (pixman renderer)" ;;
    kwin) PROBE_AT="Virtual-0 512 384" compositor_label="KWin (virtual backend, QPainter)" ;;
esac
dimmed() { ql_wayland_covered 55 3 "$PROBE_AT"; }
lit() { ql_wayland_covered 255 3 "$PROBE_AT"; }
for i in "${!_QL_NAMES[@]}"; do [[ ${_QL_NAMES[i]} == "$_QL_WL_PROCESS" ]] && compositor_pid=${_QL_PIDS[i]}; done
[[ -n ${compositor_pid:-} ]] || ql_fail "no pid of $_QL_WL_PROCESS"
core_write "$(core_user_ini)" '[NPrefs/app_ints]' '0=3600' '1=200' "2=$FADE_MS"
# The same program under other names, so that the single-instance check lets them run together.
mkdir -p "$QL_SANDBOX/bin" "$QL_SANDBOX/bus-before"
ln -s "$QL_APP" "$QL_SANDBOX/bin/quietlight-x11"
[[ -n $QL_BEFORE_BIN ]] && ln -s "$QL_BEFORE_BIN" "$QL_SANDBOX/bin/quietlight-before"
ql_wayland_own "$HOME" "$QL_SANDBOX/bin" "$QL_SANDBOX/bus-before"
before_bus="unix:path=$QL_SANDBOX/bus-before/bus"
declare -A pid=() label=([after]="quietlight${QL_BEFORE_BIN:+ (after)}" [before]="quietlight before"
    [bare]="bare tray program (GDK_GL=disable)" [x11]="quietlight on Xvfb beside it (X11 windows, X screen saver)")
builds=(after ${QL_BEFORE_BIN:+before})

# The earlier build beside the program, with a session bus of its own, so that each may take the
# screen-saver service as it would on this desktop alone.
start_before() {
    _ql_start bus-before dbus-daemon --session --nofork --nopidfile --address="$before_bus"
    bus_before_pid=$_QL_LAST_PID
    ql_wait_until 20 test -S "$QL_SANDBOX/bus-before/bus" || ql_fail "second session bus did not start"
    QL_APP=$QL_SANDBOX/bin/quietlight-before DBUS_SESSION_BUS_ADDRESS=$before_bus ql_app_start
    pid[before]=$QL_APP_PID
}
stop_before() { ql_app_stop 5 "${pid[before]}" || true; _ql_stop_pid "$bus_before_pid" || true; }
dim_now() {
    if [[ $1 == before ]]; then
        _ql_as env DBUS_SESSION_BUS_ADDRESS="$before_bus" "$QL_SANDBOX/bin/quietlight-before" --dim-now
    else
        _ql_as "$QL_APP" --dim-now
    fi >/dev/null 2>&1
}
emit() { echo "$part.$1 $2 $3" >>"$figures"; }
: >"$figures"

# ---- the fade: the program's and the compositor's CPU over a fade against lit and dimmed windows
# Each trial, from a lit screen (a key press), for each build in turn, so that a change of the
# machine's load weighs on both alike: a lit window, a window from "quietlight --dim-now" through
# the fade, a fully dimmed window, each FADE_WINDOW_S long and measured from the scheduler's
# counts; nothing reads pixels meanwhile, since captures cost the compositor too. The steps are
# read apart (fade_steps).
declare -A fcpu=()
fade_trials() {
    local i k w a0 s0
    fade_load0=$(cut -d' ' -f1-3 /proc/loadavg)
    ql_log "fade: $FADE_TRIALS trials of ${FADE_MS} ms for ${builds[*]}"
    for ((i = 0; i < FADE_TRIALS; i++)); do
        for k in "${builds[@]}"; do
            ql_wl_key space
            ql_wait_until 5 lit || ql_fail "not lit before fade trial $i ($k)"
            for w in lit fade dimmed; do
                a0=$(bench_cpu_sched_ms "${pid[$k]}"); s0=$(bench_cpu_sched_ms "$compositor_pid")
                if [[ $w == fade ]]; then dim_now "$k" & fi
                sleep "$FADE_WINDOW_S"
                if [[ $w == fade ]]; then wait $! || ql_fail "--dim-now failed in fade trial $i ($k)"; fi
                fcpu[$w-app-$k]+="$(awk -v a="$a0" -v b="$(bench_cpu_sched_ms "${pid[$k]}")" 'BEGIN {printf "%.1f", b - a}') "
                fcpu[$w-comp-$k]+="$(awk -v a="$s0" -v b="$(bench_cpu_sched_ms "$compositor_pid")" 'BEGIN {printf "%.1f", b - a}') "
            done
            ql_wait_until 3 dimmed || ql_fail "not dimmed after fade trial $i ($k)"
        done
    done
    ql_wl_key space
    ql_wait_until 5 lit || ql_fail "not lit after the fade trials"
}
# The fade window minus the mean of the lit and dimmed ones, trial by trial: "median min max".
fade_extra() {
    paste <(tr ' ' '\n' <<<"${fcpu[lit-$1]}") <(tr ' ' '\n' <<<"${fcpu[fade-$1]}") <(tr ' ' '\n' <<<"${fcpu[dimmed-$1]}") |
        awk 'NF == 3 {printf "%.1f\n", $2 - ($1 + $3) / 2}' | bench_stats
}
# The steps that reach the screen, from a sampler reading the probe point over and over for
# FADE_WINDOW_S from --dim-now, SAMPLED_FADES fades a build: changes of the grey and changes a
# second between the first and the last (a lower bound: steps closer together than one capture
# are not seen). On sway the sampler is grim in a loop; on KWin, its screenshot interface from
# one process (bench/kwin_fade_steps.py).
declare -A steps=() rate=() captures=() capture_ms=()
fade_steps() {
    local i k n changes prev g f0 first last t x y
    for ((i = 0; i < SAMPLED_FADES; i++)); do
        for k in "${builds[@]}"; do
            ql_wl_key space
            ql_wait_until 5 lit || ql_fail "not lit before sampled fade $i ($k)"
            if [[ $part == kwin ]]; then
                read -r _ x y <<<"$PROBE_AT"
                local cmd=("$QL_APP" --dim-now)
                [[ $k == before ]] && cmd=(env DBUS_SESSION_BUS_ADDRESS="$before_bus" "$QL_SANDBOX/bin/quietlight-before" --dim-now)
                local outp
                outp=$(_ql_as timeout 20 "$QL_PYTHON" "$here/kwin_fade_steps.py" "$x,$y" $(( FADE_WINDOW_US / 1000 )) -- "${cmd[@]}") ||
                    ql_fail "the KWin step sampler failed ($k): $outp"
                steps[$k]+="$(sed -n 's/^changes=//p' <<<"$outp") "
                rate[$k]+="$(sed -n 's/^steps_per_s=//p' <<<"$outp") "
                captures[$k]+="$(sed -n 's/^captures=//p' <<<"$outp") "
                capture_ms[$k]+="$(sed -n 's/^capture_ms=//p' <<<"$outp") "
            else
                _ql_now; f0=$_QL_NOW
                dim_now "$k" &
                n=0 changes=0 prev=255 first=0 last=0
                while _ql_now; (( _QL_NOW - f0 < FADE_WINDOW_US )); do
                    # shellcheck disable=SC2086  # "OUTPUT X Y"
                    g=$(ql_sway_grey $PROBE_AT) || continue
                    _ql_now; t=$_QL_NOW
                    n=$((n + 1))
                    if [[ $g != "$prev" ]]; then
                        changes=$((changes + 1)) prev=$g last=$t
                        ((first)) || first=$t
                    fi
                done
                wait $! || true
                steps[$k]+="$changes " captures[$k]+="$n "
                rate[$k]+="$(awk -v c="$changes" -v a="$first" -v b="$last" 'BEGIN {printf "%.1f", (c > 1 && b > a) ? (c - 1) * 1e6 / (b - a) : 0}') "
                capture_ms[$k]+="$(awk -v n="$n" -v w="$FADE_WINDOW_US" 'BEGIN {printf "%.1f", n ? w / n / 1000 : 0}') "
            fi
        done
    done
    ql_wl_key space
    ql_wait_until 5 lit || ql_fail "not lit after the sampled fades"
    fade_load1=$(cut -d' ' -f1-3 /proc/loadavg)
}
# Median (min–max) of the numbers given.
spread() { printf '%s\n' "$@" | bench_stats | awk '{printf "%s (%s–%s)", $1, $2, $3}'; }
median_of() { printf '%s\n' "$@" | bench_stats | awk '{print $1}'; }
# The report's fade section, and its figures.
fade_report() {
    local k m lo hi sm slo shi
    for k in "${builds[@]}"; do
        read -r m _ _ < <(fade_extra "app-$k"); emit fade.app_ms "$k" "$m"
        read -r m _ _ < <(fade_extra "comp-$k"); emit fade.compositor_ms "$k" "$m"
        # shellcheck disable=SC2086  # lists of numbers
        emit fade.steps_per_s "$k" "$(median_of ${rate[$k]})"
    done
    cat <<SECTION

### The fade on $compositor_label (${FADE_MS} ms to opacity 200, ${FADE_TRIALS} trials a build; load before: $fade_load0, after: $fade_load1)

CPU ms over windows of ${FADE_WINDOW_S} s from the scheduler's counts of all threads: lit, from
\`quietlight --dim-now\` through the fade, and fully dimmed, in a row each trial, the builds in
turn; one fade costs the fade window minus the mean of the other two (median (min–max) over the
trials). Steps: changes of the grey that a sampler reading the middle of the first output saw
over ${FADE_WINDOW_S} s from \`--dim-now\`, ${SAMPLED_FADES} fades a build ($( [[ $part == kwin ]] && echo "KWin's screenshot interface from one process" || echo "grim in a loop")),
a lower bound: steps closer together than one capture are not seen.

| Build | program: one fade costs | $compositor_label: one fade costs | program: lit / fade / dimmed window | steps seen | steps a second | captures (ms each) |
|---|---:|---:|---|---:|---:|---:|
$(for k in "${builds[@]}"; do
    read -r m lo hi < <(fade_extra "app-$k"); read -r sm slo shi < <(fade_extra "comp-$k")
    # shellcheck disable=SC2086  # lists of numbers
    echo "| ${label[$k]} | **$m** ($lo–$hi) | **$sm** ($slo–$shi) | $(median_of ${fcpu[lit-app-$k]}) / $(median_of ${fcpu[fade-app-$k]}) / $(median_of ${fcpu[dimmed-app-$k]}) | $(spread ${steps[$k]}) | **$(median_of ${rate[$k]})** ($(printf '%s\n' ${rate[$k]} | bench_stats | awk '{print $2 "–" $3}')) | $(median_of ${captures[$k]}) ($(median_of ${capture_ms[$k]})) |"
done)
SECTION
}

# ---------------------------------------------------------------- KWin: the fade only
if [[ $part == kwin ]]; then
    ql_app_start
    pid[after]=$QL_APP_PID
    [[ -n $QL_BEFORE_BIN ]] && start_before
    ql_log "fade on KWin: ${WARMUP_S} s warm-up"
    sleep "$WARMUP_S"   # past the programs' settling work
    for k in "${builds[@]}"; do kill -0 "${pid[$k]}" 2>/dev/null || ql_fail "$k ended during the warm-up"; done
    fade_trials
    fade_steps
    printf '\n## KWin (headless, two outputs; layer-shell overlays, ext-idle-notify-v1)\n' >"$report"
    fade_report >>"$report"
    ql_app_stop 5 "${pid[after]}" || true
    [[ -n $QL_BEFORE_BIN ]] && stop_before
    exit 0
fi

# ---------------------------------------------------------------- sway: idle cost
# An X server beside sway, for the X11 row.
_ql_need Xvfb
n=$(( 200 + RANDOM % 40 ))
while [[ -e /tmp/.X$n-lock ]]; do n=$(( n + 1 )); done
ql_spawn xvfb Xvfb ":$n" -screen 0 1280x800x24 -noreset -nolisten tcp
ql_wait_until 20 env DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 || ql_fail "Xvfb did not start"

ql_app_start
pid[after]=$QL_APP_PID
QL_APP=$QL_SANDBOX/bin/quietlight-x11 DISPLAY=":$n" GDK_BACKEND=x11 WAYLAND_DISPLAY="" \
    XDG_SESSION_TYPE=x11 ql_app_start
pid[x11]=$QL_APP_PID
keys=(after x11)
if [[ -n $QL_BEFORE_BIN ]]; then start_before; keys+=(before); fi
if [[ -x $BARE_BIN ]]; then
    _ql_start bare env GDK_GL=disable "$BARE_BIN"
    pid[bare]=$_QL_LAST_PID
    keys+=(bare)
fi
declare -A c0 c1 w0 w1 rss anon pss libs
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
ql_app_stop 5 "${pid[x11]}" || true
[[ -n ${pid[bare]:-} ]] && { _ql_stop_pid "${pid[bare]}" || true; }
for k in "${builds[@]}"; do
    emit idle_cpu_ms "$k" "$(per_min "${c0[$k]}" "${c1[$k]}")"
    emit wakeups "$k" "$(per_min "${w0[$k]}" "${w1[$k]}")"
    emit rss_kib "$k" "${rss[$k]}"
    emit libs "$k" "${libs[$k]}"
done

# ---- the fade, by the same instances, settled and at a 3600 s delay
fade_trials
fade_steps
ql_app_stop 5 "${pid[after]}" || true
[[ -n $QL_BEFORE_BIN ]] && stop_before

mib() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
verdict() { if awk "BEGIN {exit !($1)}"; then echo pass; else echo "**miss**"; fi; }

# ---- undim time on sway, at a 10 s delay
core_write "$(core_user_ini)" '[NPrefs/app_ints]' '0=10' '1=200' "2=$FADE_MS"
ql_wayland_own "$HOME"
ql_app_start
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
ql_app_stop 5 "$QL_APP_PID" || true
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

{
cat <<REPORT

## sway (headless, two outputs; layer-shell overlays, org_kde_kwin_idle) and X11 beside it ($(date '+%Y-%m-%d %H:%M'), load $(cut -d' ' -f1-3 /proc/loadavg))

| | CPU per idle minute (ms) | wake-ups per idle minute | RSS (MiB) | PSS (MiB) | anonymous (MiB) | shared libraries |
|---|---:|---:|---:|---:|---:|---:|
$(for k in "${keys[@]}"; do
    l=${label[$k]}; [[ $k == x11 ]] || l+=" on sway"
    echo "| $l | $(per_min "${c0[$k]}" "${c1[$k]}") | $(per_min "${w0[$k]}" "${w1[$k]}") | $(mib "${rss[$k]}") | $(mib "${pss[$k]}") | $(mib "${anon[$k]}") | ${libs[$k]} |"
done)

Idle window ${IDLE_S} s after ${WARMUP_S} s of warm-up, all programs at once. Wake-ups are the
context switches of all of a program's threads.
$(if [[ -n ${pid[bare]:-} ]]; then
    b_cpu=$(per_min "${c0[bare]}" "${c1[bare]}")
    echo
    echo "Goals on sway, against the bare program (start-up: bench/run.sh, X11 only):"
    echo
    echo "| Goal | bare program | $(for k in "${builds[@]}"; do printf '%s | | ' "${label[$k]}"; done)"
    echo "|---|---:|$(for k in "${builds[@]}"; do printf -- '---:|---|'; done)"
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
        for k in "${builds[@]}"; do
            local c; c=$(cells "$k" "$what"); args+=("${c% *}" "${c##* }")
        done
        row "$text" "$floor" "${args[@]}"
    }
    goal "idle CPU per minute ≤ half the bare program's" "$b_cpu ms" cpu
    goal "wake-ups per idle minute ≤ 5" "$(per_min "${w0[bare]}" "${w1[bare]}")" wake
    goal "RSS within 2 MiB of the bare program's" "$(mib "${rss[bare]}") MiB" rss
    goal "shared libraries within 5 of the bare program's" "${libs[bare]}" libs
fi)

Undim on sway (${label[after]}), key press to a lit output, ${UNDIM_TRIALS} trials: median $(median "${undim[@]}") ms
(all: ${undim[*]}); one grim capture alone: median $(median "${grab[@]}") ms.
REPORT
fade_report
} >"$report"
