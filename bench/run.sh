#!/usr/bin/env bash
# Quietlight's benchmarks, side by side with a bare wxGTK tray program and xautolock on one
# Xvfb desktop (trayer + openbox, xcompmgr for the undim part, a private session bus).
#
#   bench/run.sh [--quick] [--check]
#
# --check then checks the goals of bench/goals.txt (bench/check_goals.sh) against the figures
# this run kept in bench/results/run.figures, and exits 1 with a line for each goal missed.
#
# Builds nothing: build the program and the bench targets first. Paths come from the environment:
#   QL_BIN      the program (default build/quietlight, or $QL_PREFIX/bin/quietlight when
#               QL_PREFIX names an install prefix)
#   QL_BEFORE_BIN  optional: an earlier build of the program, measured beside it ("before")
#   BARE_BIN    the bare tray program (default build/bench/bare_tray/bench_bare_tray)
#   PROBE_BIN   the X11 probe (default build/bench/probe/bench_probe)
#   BARE_UPDATE_LIBS_BIN  the bare program made to load the update's libraries (default
#               build/bench/bare_tray/bench_bare_tray_update_libs; its start-up row is left out
#               when it is not built)
#   QL_VENDOR   the vendor folder of the configuration (default QuietlightProject)
#   XPROBE_BIN  the desktop tests' X probe, which paints the root white for the fade's pixel
#               readings (default build/tests/desktop/xprobe; without it the compositor's grey
#               tile stays, and fewer grey levels tell the steps apart)
# Figures can be changed with IDLE_S, STARTUP_RUNS, UNDIM_TRIALS, FADE_TRIALS.
# Prints a Markdown report and saves it to bench/results/latest.md.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(dirname "$here")
# shellcheck source=lib.sh
source "$here/lib.sh"

bench_options "$@"

if [[ -n ${QL_PREFIX:-} ]]; then QL_BIN=${QL_BIN:-$QL_PREFIX/bin/quietlight}; fi
QL_BIN=${QL_BIN:-$top/build/quietlight}
BARE_BIN=${BARE_BIN:-$top/build/bench/bare_tray/bench_bare_tray}
PROBE_BIN=${PROBE_BIN:-$top/build/bench/probe/bench_probe}
BARE_UPDATE_LIBS_BIN=${BARE_UPDATE_LIBS_BIN:-$top/build/bench/bare_tray/bench_bare_tray_update_libs}
[[ -x $BARE_UPDATE_LIBS_BIN ]] || BARE_UPDATE_LIBS_BIN=
XPROBE_BIN=${XPROBE_BIN:-$top/build/tests/desktop/xprobe}
[[ -x $XPROBE_BIN ]] || XPROBE_BIN=
QL_VENDOR=${QL_VENDOR:-QuietlightProject}
if ((quick)); then
    IDLE_S=${IDLE_S:-15} STARTUP_RUNS=${STARTUP_RUNS:-3} UNDIM_TRIALS=${UNDIM_TRIALS:-3}
    FADE_TRIALS=${FADE_TRIALS:-3}
else
    IDLE_S=${IDLE_S:-60} STARTUP_RUNS=${STARTUP_RUNS:-10} UNDIM_TRIALS=${UNDIM_TRIALS:-20}
    FADE_TRIALS=${FADE_TRIALS:-10}
fi
# The fade measured: its length (the default) and the window each CPU figure covers, the fade
# plus a little for its last step and the compositor's last repaint.
FADE_MS=2000
FADE_WINDOW_MS=2300
# Input during the fade comes at its middle; "fully dimmed" input well after its end.
FADE_MID_MS=1000
FADE_AFTER_MS=2800
# The warm-up keeps start-up work out of the idle figures, including what the program does once
# the session has settled, 30 s after it starts (it may take the screen-saver service then).
WARMUP_S=35
# "At most a few" wake-ups per idle minute.
WAKEUPS_GOAL=5
SCREEN=1280x800

for tool in Xvfb trayer openbox xcompmgr xautolock xdotool xprop xdpyinfo dbus-daemon; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done
for bin in "$QL_BIN" "$BARE_BIN" "$PROBE_BIN" ${QL_BEFORE_BIN:+"$QL_BEFORE_BIN"}; do
    [[ -x $bin ]] || { echo "not built: $bin (see bench/README.md)" >&2; exit 1; }
done

BENCH_TMP=$(mktemp -d /tmp/ql-bench.XXXXXX)
finish() {
    local rc=$?
    bench_stop_all
    if ((rc == 0)); then rm -rf "$BENCH_TMP"; else echo "logs kept in $BENCH_TMP" >&2; fi
}
trap finish EXIT
trap 'exit 130' INT TERM

# The programs get a private home, runtime folder and no accessibility bus; GDK_GL is set only
# where a row asks for it.
unset GDK_GL WAYLAND_DISPLAY
export NO_AT_BRIDGE=1 HOME="$BENCH_TMP/home" XDG_CACHE_HOME="$BENCH_TMP/cache"
export XDG_RUNTIME_DIR="$BENCH_TMP/run"
mkdir -p "$HOME" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
started_at=$(date '+%Y-%m-%d %H:%M:%S %z')
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

bench_log "starting Xvfb, session bus, trayer, openbox"
bench_start_desktop "$SCREEN"

# A configuration folder with the given dim delay, opacity 200.
new_config() {
    local dir=$1 delay=$2
    mkdir -p "$dir/$QL_VENDOR/Quietlight"
    printf '[NPrefs/app_ints]\n0=%s\n1=200\n' "$delay" >"$dir/$QL_VENDOR/Quietlight/Quietlight.ini"
}

# Empties the runtime folder after a run; says whether the program left its socket behind.
clear_runtime() {
    local left
    left=$(find "$XDG_RUNTIME_DIR" -mindepth 1 -type s | wc -l)
    find "$XDG_RUNTIME_DIR" -mindepth 1 -delete
    echo "$left"
}

# GTK 3 chooses its visuals by loading the OpenGL driver (Mesa, LLVM) when it opens the display,
# unless GDK_GL=disable, and caches the choice in the root window's GDK_VISUALS property: later
# GTK programs on the same display read the cache and load nothing. So the bare program has two
# plain rows: on a fresh display (the property removed first) and with the cache in place.
fresh_display() { xprop -root -remove GDK_VISUALS 2>/dev/null || true; }

declare -A label=(
    [ql]="quietlight${QL_BEFORE_BIN:+ (after)}"
    [ql_before]="quietlight before"
    [ql_fresh]="quietlight, fresh display"
    [bare_fresh]="bare tray program, fresh display (loads OpenGL)"
    [bare]="bare tray program, GDK_VISUALS cached"
    [nogl]="bare tray program, GDK_GL=disable"
    [xa]="xautolock -time 10 -locker true"
    [nogl_upd]="bare tray program loading the update's libraries, GDK_GL=disable"
)

# ---------------------------------------------------------------- start-up: exec -> tray icon
# Run 0 of each row is reported on its own as the first run on this display.
su_keys=(ql_fresh bare_fresh ql ${QL_BEFORE_BIN:+ql_before} bare nogl ${BARE_UPDATE_LIBS_BIN:+nogl_upd})
declare -A su_first su_fail su_sock
ini_missing=0
for key in "${su_keys[@]}"; do su_fail[$key]=0; su_sock[$key]=0; : >"$BENCH_TMP/su_$key"; done
bench_log "start-up: 1 + $STARTUP_RUNS runs of ${#su_keys[@]} rows"
for ((run = 0; run <= STARTUP_RUNS; run++)); do
    for key in "${su_keys[@]}"; do
        cfg="$BENCH_TMP/cfg-su-$key-$run"
        new_config "$cfg" 3600
        case $key in
            ql | ql_fresh) cmd=("$QL_BIN") class=quietlight ;;
            ql_before) cmd=("$QL_BEFORE_BIN") class=quietlight ;;
            bare | bare_fresh) cmd=("$BARE_BIN") class=bench_bare_tray ;;
            # env execs the program in the same process: its few hundred microseconds count.
            nogl) cmd=(/usr/bin/env GDK_GL=disable "$BARE_BIN") class=bench_bare_tray ;;
            nogl_upd) cmd=(/usr/bin/env GDK_GL=disable "$BARE_UPDATE_LIBS_BIN") class=bench_bare_tray_update_libs ;;
        esac
        [[ $key == *_fresh ]] && fresh_display
        out=$(XDG_CONFIG_HOME="$cfg" "$PROBE_BIN" startup "$class" 15000 -- "${cmd[@]}" \
            2>>"$BENCH_TMP/startup-$key.log" || true)
        ms=$(sed -n 's/^startup_ms=//p' <<<"$out")
        # Quietlight must end cleanly on SIGTERM; the bare program simply dies of it.
        if [[ -z $ms || $ms == NA ]] || { [[ $key == ql* ]] && ! grep -q '^exit=0$' <<<"$out"; }; then
            su_fail[$key]=$((su_fail[$key] + 1))
            bench_log "  $key run $run: $(tr '\n' ' ' <<<"$out")"
        fi
        if [[ -n $ms && $ms != NA ]]; then
            if ((run == 0)); then su_first[$key]=$ms; else echo "$ms" >>"$BENCH_TMP/su_$key"; fi
        fi
        su_sock[$key]=$((su_sock[$key] + $(clear_runtime)))
        if [[ $key == ql* && ! -s $cfg/$QL_VENDOR/Quietlight/Quietlight.ini ]]; then
            ini_missing=$((ini_missing + 1))
        fi
    done
done

# ---------------------------------------------------------------- idle cost, side by side
# Started one after another, each once the one before shows its icon. Quietlight and the
# GDK_GL=disable row come first, on a fresh display; the fresh bare program then loads OpenGL
# and caches the visuals, which the last bare program reads.
bench_log "idle cost: ${WARMUP_S} s warm-up, ${IDLE_S} s measured"
idle_keys=(ql ${QL_BEFORE_BIN:+ql_before} nogl bare_fresh bare xa)
declare -A idle_pid
fresh_display
cfg="$BENCH_TMP/cfg-idle"
new_config "$cfg" 3600
XDG_CONFIG_HOME="$cfg" bench_spawn "$BENCH_TMP/idle-ql.log" "$QL_BIN"
idle_pid[ql]=$BENCH_LAST_PID
"$PROBE_BIN" wait-icon quietlight 1 20000 || { bench_log "quietlight shows no tray icon"; exit 1; }
if [[ -n ${QL_BEFORE_BIN:-} ]]; then
    # The earlier build beside it, as in a session of its own: its own runtime folder (so the
    # single-instance check does not see the first) and its own session bus (so each may take
    # the screen-saver service, as each would on this desktop alone).
    before_bus="unix:path=$BENCH_TMP/bus-before"
    bench_spawn "$BENCH_TMP/dbus-before.log" dbus-daemon --session --nofork --nopidfile \
        --address="$before_bus"
    bench_wait_for 20 test -S "$BENCH_TMP/bus-before" || { bench_log "second session bus did not start"; exit 1; }
    mkdir -m 700 "$BENCH_TMP/run-before"
    cfg="$BENCH_TMP/cfg-idle-before"
    new_config "$cfg" 3600
    XDG_CONFIG_HOME="$cfg" XDG_RUNTIME_DIR="$BENCH_TMP/run-before" DBUS_SESSION_BUS_ADDRESS="$before_bus" \
        bench_spawn "$BENCH_TMP/idle-ql-before.log" "$QL_BEFORE_BIN"
    idle_pid[ql_before]=$BENCH_LAST_PID
    "$PROBE_BIN" wait-icon quietlight 2 20000 || { bench_log "quietlight before shows no tray icon"; exit 1; }
fi
bench_spawn "$BENCH_TMP/idle-nogl.log" /usr/bin/env GDK_GL=disable "$BARE_BIN"
idle_pid[nogl]=$BENCH_LAST_PID
"$PROBE_BIN" wait-icon bench_bare_tray 1 20000 || { bench_log "bare program shows no tray icon"; exit 1; }
bench_spawn "$BENCH_TMP/idle-bare-fresh.log" "$BARE_BIN"
idle_pid[bare_fresh]=$BENCH_LAST_PID
"$PROBE_BIN" wait-icon bench_bare_tray 2 20000 || { bench_log "bare program shows no tray icon"; exit 1; }
bench_spawn "$BENCH_TMP/idle-bare.log" "$BARE_BIN"
idle_pid[bare]=$BENCH_LAST_PID
"$PROBE_BIN" wait-icon bench_bare_tray 3 20000 || { bench_log "bare program shows no tray icon"; exit 1; }
bench_spawn "$BENCH_TMP/idle-xautolock.log" xautolock -time 10 -locker true
idle_pid[xa]=$BENCH_LAST_PID

declare -A tick0 tick1 sched0 sched1 cs0 cs1 rss anon pss libs gl
sleep "$WARMUP_S"   # warm-up: start-up work is not idle cost
for key in "${idle_keys[@]}"; do
    kill -0 "${idle_pid[$key]}" || { bench_log "$key ended during warm-up"; exit 1; }
done
t0=$(date +%s.%N)
for key in "${idle_keys[@]}"; do
    tick0[$key]=$(bench_cpu_ticks_ms "${idle_pid[$key]}")
    sched0[$key]=$(bench_cpu_sched_ms "${idle_pid[$key]}")
    cs0[$key]=$(bench_ctxt_switches "${idle_pid[$key]}")
done
sleep "$IDLE_S"     # the measured idle time itself
t1=$(date +%s.%N)
for key in "${idle_keys[@]}"; do
    tick1[$key]=$(bench_cpu_ticks_ms "${idle_pid[$key]}")
    sched1[$key]=$(bench_cpu_sched_ms "${idle_pid[$key]}")
    cs1[$key]=$(bench_ctxt_switches "${idle_pid[$key]}")
    rss[$key]=$(bench_rollup_kib "${idle_pid[$key]}" Rss)
    pss[$key]=$(bench_rollup_kib "${idle_pid[$key]}" Pss)
    bench_libs "${idle_pid[$key]}" >"$BENCH_TMP/libs-$key"
    libs[$key]=$(wc -l <"$BENCH_TMP/libs-$key")
    anon[$key]=$(bench_status_kib "${idle_pid[$key]}" RssAnon)
    gl[$key]=$(bench_gl_libs "${idle_pid[$key]}")
    cp "/proc/${idle_pid[$key]}/maps" "$BENCH_TMP/maps-$key"
done
window_s=$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.2f", b - a}')
for key in "${idle_keys[@]}"; do bench_stop "${idle_pid[$key]}"; done
clear_runtime >/dev/null

per_min() { awk -v a="$1" -v b="$2" -v w="$window_s" 'BEGIN {printf "%.1f", (b - a) * 60 / w}'; }
declare -A cpu_tick cpu_sched wakeups
for key in "${idle_keys[@]}"; do
    cpu_tick[$key]=$(per_min "${tick0[$key]}" "${tick1[$key]}")
    cpu_sched[$key]=$(per_min "${sched0[$key]}" "${sched1[$key]}")
    wakeups[$key]=$(per_min "${cs0[$key]}" "${cs1[$key]}")
done

# ---------------------------------------------------------------- undim latency
bench_log "undim latency: $UNDIM_TRIALS trials at a 10 s delay (about $((UNDIM_TRIALS * 11)) s)"
# A white desktop for the fade's pixel readings, painted before the compositor starts, which
# reads the root's pixmap then (it paints a grey tile without one).
root_white=no
if [[ -n $XPROBE_BIN ]] && "$XPROBE_BIN" root-fill white; then root_white=yes; fi
bench_spawn "$BENCH_TMP/xcompmgr.log" xcompmgr
pid_cm=$BENCH_LAST_PID
"$PROBE_BIN" wait-owner _NET_WM_CM_S0 10000 || { bench_log "xcompmgr did not start"; exit 1; }
# The fade's instances start now, beside the undim one (each with a runtime folder and a session
# bus of its own, as the before build's), so that their warm-up runs during the undim trials.
# The before build, when given, has one too: its trials alternate with the program's, so that
# a change of the machine's load weighs on both alike.
fade_builds=(ql ${QL_BEFORE_BIN:+ql_before})
declare -A fade_bin=([ql]=$QL_BIN [ql_before]=${QL_BEFORE_BIN:-}) fade_instance fade_envs
for b in "${fade_builds[@]}"; do
    bus="unix:path=$BENCH_TMP/bus-fade-$b"
    bench_spawn "$BENCH_TMP/dbus-fade-$b.log" dbus-daemon --session --nofork --nopidfile --address="$bus"
    bench_wait_for 20 test -S "$BENCH_TMP/bus-fade-$b" || { bench_log "fade session bus did not start"; exit 1; }
    mkdir -m 700 "$BENCH_TMP/run-fade-$b"
    cfg_fade="$BENCH_TMP/cfg-fade-$b"
    new_config "$cfg_fade" 3600
    echo "2=$FADE_MS" >>"$cfg_fade/$QL_VENDOR/Quietlight/Quietlight.ini"
    fade_envs[$b]="XDG_CONFIG_HOME=$cfg_fade XDG_RUNTIME_DIR=$BENCH_TMP/run-fade-$b DBUS_SESSION_BUS_ADDRESS=$bus"
    # shellcheck disable=SC2086  # the words of fade_envs, which hold no blanks of their own
    bench_spawn "$BENCH_TMP/fade-$b.log" env ${fade_envs[$b]} "${fade_bin[$b]}"
    fade_instance[$b]=$BENCH_LAST_PID
done
read -r -a fade_env <<<"${fade_envs[ql]}"
fade_started=$SECONDS
cfg="$BENCH_TMP/cfg-undim"
new_config "$cfg" 10
XDG_CONFIG_HOME="$cfg" bench_spawn "$BENCH_TMP/undim-ql.log" "$QL_BIN"
pid_ql=$BENCH_LAST_PID
"$PROBE_BIN" wait-icon quietlight 2 20000 || { bench_log "quietlight shows no tray icon"; exit 1; }
"$PROBE_BIN" undim Quietlight "$UNDIM_TRIALS" 40 >"$BENCH_TMP/undim.out" || true
bench_stop "$pid_ql"
clear_runtime >/dev/null
undim_fail=$(grep -c 'undim_ms=NA' "$BENCH_TMP/undim.out" || true)
read -r ud_med ud_min ud_max < <(sed -n 's/^undim_ms=\([0-9][0-9.]*\).*/\1/p' "$BENCH_TMP/undim.out" | bench_stats)
ud_n=$(grep -c '^undim_ms=[0-9]' "$BENCH_TMP/undim.out" || true)

# ---------------------------------------------------------------- the fade
# One instance at a 3600 s delay, dimmed by "--dim-now". Each trial measures three windows of
# FADE_WINDOW_MS in a row, with the probe reading the centre pixel every millisecond in each (so
# that its load on the X server is the same in all three): lit, the fade (the probe starts
# "quietlight --dim-now" at its start) and fully dimmed; then input lights the screen again.
# CPU of the program, the compositor and the X server over each window, from the scheduler.
bench_log "fade: $FADE_TRIALS trials of ${FADE_MS} ms, then undim during it ($((FADE_TRIALS * 2)) trials)"
pid_xvfb=$BENCH_XVFB_PID
fade_load_before=$(cut -d' ' -f1-3 /proc/loadavg)
while ((SECONDS - fade_started < WARMUP_S)); do sleep 1; done   # past its settling work
for b in "${fade_builds[@]}"; do
    kill -0 "${fade_instance[$b]}" || { bench_log "the fade's instance ($b) ended"; exit 1; }
done
probe_field() { sed -n "s/^$1=//p" "$2"; }
lit_grey=$("$PROBE_BIN" fade 0 | sed -n 's/^end_grey=//p')
screen_lit() { [[ $("$PROBE_BIN" fade 0 | sed -n 's/^end_grey=//p') == "$lit_grey" ]]; }
fade_procs=(ql cm xvfb)
declare -A fade_pid=([cm]=$pid_cm [xvfb]=$pid_xvfb)
for b in "${fade_builds[@]}"; do
    for w in lit fade dimmed; do for p in "${fade_procs[@]}"; do : >"$BENCH_TMP/fadecpu-$w-$p-$b"; done; done
done
declare -A fade_fail=([ql]=0 [ql_before]=0)
for ((trial = 0; trial < FADE_TRIALS; trial++)); do
  for b in "${fade_builds[@]}"; do
    fade_pid[ql]=${fade_instance[$b]}
    read -r -a env_b <<<"${fade_envs[$b]}"
    for w in lit fade dimmed; do
        declare -A c0=()
        for p in "${fade_procs[@]}"; do c0[$p]=$(bench_cpu_sched_ms "${fade_pid[$p]}"); done
        if [[ $w == fade ]]; then
            "$PROBE_BIN" fade "$FADE_WINDOW_MS" -- /usr/bin/env "${env_b[@]}" "${fade_bin[$b]}" --dim-now \
                >"$BENCH_TMP/fade-$b-$trial.out"
        else
            "$PROBE_BIN" fade "$FADE_WINDOW_MS" >"$BENCH_TMP/fade-$w-$b-$trial.out"
        fi
        for p in "${fade_procs[@]}"; do
            awk -v a="${c0[$p]}" -v b="$(bench_cpu_sched_ms "${fade_pid[$p]}")" 'BEGIN {printf "%.1f\n", b - a}' \
                >>"$BENCH_TMP/fadecpu-$w-$p-$b"
        done
    done
    out="$BENCH_TMP/fade-$b-$trial.out"
    if [[ $(probe_field client_exit "$out") != 0 || $(probe_field changes "$out") == 0 ]]; then
        fade_fail[$b]=$((fade_fail[$b] + 1))
        bench_log "  fade trial $trial ($b): $(tr '\n' ' ' <"$out")"
    fi
    xdotool mousemove_relative -- 7 7
    bench_wait_for 5 screen_lit || { bench_log "the screen is not lit after the fade trial $trial ($b)"; exit 1; }
  done
done
# The undim trials find the overlay by its class: only the program's instance is left for them.
[[ -n ${fade_instance[ql_before]:-} ]] && bench_stop "${fade_instance[ql_before]}"
# Undim during the fade and when fully dimmed, the same way: the probe starts "--dim-now" and
# sends a pointer motion or a key press (alternately) FADE_MID_MS or FADE_AFTER_MS later.
"$PROBE_BIN" undim-fade Quietlight "$FADE_TRIALS" "$FADE_MID_MS" -- /usr/bin/env "${fade_env[@]}" \
    "$QL_BIN" --dim-now >"$BENCH_TMP/undim-mid.out" || true
"$PROBE_BIN" undim-fade Quietlight "$FADE_TRIALS" "$FADE_AFTER_MS" -- /usr/bin/env "${fade_env[@]}" \
    "$QL_BIN" --dim-now >"$BENCH_TMP/undim-after.out" || true
fade_load_after=$(cut -d' ' -f1-3 /proc/loadavg)
bench_stop "${fade_instance[ql]}"
bench_stop "$pid_cm"
clear_runtime >/dev/null
# Per-trial figures of the fade windows, "median min max" each.
fade_stat() { sed -n "s/^$1=//p" "$BENCH_TMP"/fade-"${2:-ql}"-[0-9]*.out | bench_stats; }
# The fade's extra CPU per trial: the fade window minus the mean of the lit and dimmed ones.
fade_extra() {
    local b=${2:-ql}
    paste "$BENCH_TMP/fadecpu-lit-$1-$b" "$BENCH_TMP/fadecpu-fade-$1-$b" "$BENCH_TMP/fadecpu-dimmed-$1-$b" |
        awk '{printf "%.1f\n", $2 - ($1 + $3) / 2}' | bench_stats
}
# Undim figures of the undim-fade trials of one file whose lines match $2, as table cells:
# trials, median and max to the unmapping, median and max to the lit pixel, failed, the greys
# at the input.
undim_fade_row() {
    local lines n med max lmed lmax
    lines=$(grep -E -- "$2" "$1" || true)
    n=$(grep -c '^undim_ms=[0-9]' <<<"$lines" || true)
    read -r med _ max < <(sed -n 's/^undim_ms=\([0-9][0-9.]*\).*/\1/p' <<<"$lines" | bench_stats)
    read -r lmed _ lmax < <(sed -n 's/.* lit_ms=\([0-9][0-9.]*\).*/\1/p' <<<"$lines" | bench_stats)
    echo "$n | $med | $max | $lmed | $lmax | $(grep -c -e '^undim_ms=NA' -e 'lit_ms=NA' <<<"$lines" || true) |" \
        "$(sed -n 's/.*grey_at_input=\([0-9-]*\).*/\1/p' <<<"$lines" | sort -n | uniq | paste -sd' ' -)"
}

# ---------------------------------------------------------------- report
mib() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
verdict() { if awk "BEGIN {exit !($1)}"; then echo pass; else echo "**miss**"; fi; }
for key in "${su_keys[@]}"; do bench_stats <"$BENCH_TMP/su_$key" >"$BENCH_TMP/stats_$key"; done
declare -A su_med
for key in "${su_keys[@]}"; do read -r su_med[$key] _ _ <"$BENCH_TMP/stats_$key"; done

# The goals, each for one Quietlight row against the bare program as Quietlight runs it (the
# OpenGL probe skipped): "figure | verdict" cells.
goal_cells() {
    local k=$1 floor=nogl
    case $2 in
        cpu) echo "${cpu_sched[$k]} ms | $(verdict "${cpu_sched[$k]} <= ${cpu_sched[$floor]} / 2")" ;;
        wake) echo "${wakeups[$k]} | $(verdict "${wakeups[$k]} <= $WAKEUPS_GOAL")" ;;
        rss) echo "$(mib "${rss[$k]}") MiB | $(verdict "${rss[$k]} <= ${rss[$floor]} + 2048")" ;;
        libs) echo "${libs[$k]} | $(verdict "${libs[$k]} <= ${libs[$floor]} + 5")" ;;
        start)
            if [[ ${su_med[$k]} == NA || ${su_med[$floor]} == NA ]]; then echo "NA | **miss**"
            else echo "${su_med[$k]} ms | $(verdict "${su_med[$k]} <= ${su_med[$floor]} * 1.1")"; fi ;;
    esac
}

report="$BENCH_TMP/report.md"
{
    echo "# Quietlight benchmarks"
    echo
    echo "$started_at on $(nproc) CPUs (load average before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg))," \
        "Xvfb $SCREEN with trayer and openbox, a private session bus.$( ((quick)) && echo ' **Quick run.**')"
    echo "Program: \`$QL_BIN\`${QL_BEFORE_BIN:+; before: \`$QL_BEFORE_BIN\`}; bare program: \`$BARE_BIN\`."
    echo "\"Fresh display\": the root window's GDK_VISUALS property removed first, so GTK probes OpenGL" \
        "(loading Mesa and LLVM) unless GDK_GL=disable; otherwise it reads the visuals an earlier GTK program cached there."
    echo "The goals compare with the bare program as Quietlight runs (GDK_GL=disable)."
    echo
    echo "## Goals (median start-up of $STARTUP_RUNS warm runs; idle figures over ${window_s} s)"
    echo
    if [[ -n ${QL_BEFORE_BIN:-} ]]; then
        echo "| Goal | bare program | after | | before | |"
        echo "|---|---:|---:|---|---:|---|"
    else
        echo "| Goal | bare program | quietlight | |"
        echo "|---|---:|---:|---|"
    fi
    goal_row() {
        local text=$1 floor=$2 what=$3 k line
        line="| $text | $floor"
        for k in ql ${QL_BEFORE_BIN:+ql_before}; do line+=" | $(goal_cells "$k" "$what")"; done
        echo "$line |"
    }
    goal_row "idle CPU per minute ≤ half the bare program's" "${cpu_sched[nogl]} ms" cpu
    goal_row "wake-ups (context switches, all threads) per idle minute ≤ $WAKEUPS_GOAL" "${wakeups[nogl]}" wake
    goal_row "RSS within 2 MiB of the bare program's" "$(mib "${rss[nogl]}") MiB" rss
    goal_row "shared libraries mapped within 5 of the bare program's" "${libs[nogl]}" libs
    goal_row "exec → tray icon ≤ 1.1 × the bare program's" "${su_med[nogl]} ms" start
    if [[ $ud_max == NA || $undim_fail != 0 ]]; then
        echo "| undim latency < 100 ms (after) | | max $ud_max ms, $undim_fail failed | **miss** |"
    else
        echo "| undim latency < 100 ms (after) | | max $ud_max ms (median $ud_med ms) | $(verdict "$ud_max < 100") |"
    fi
    echo
    echo "## Idle cost, side by side (${window_s} s after a ${WARMUP_S} s warm-up)"
    echo
    echo "| Program | CPU ms per idle minute (ns clock) | CPU ms per idle minute (/proc stat ticks) | wake-ups per idle minute | RSS MiB | PSS MiB | RssAnon MiB | shared libraries | OpenGL stack mapped |"
    echo "|---|---:|---:|---:|---:|---:|---:|---:|---|"
    for key in "${idle_keys[@]}"; do
        echo "| ${label[$key]} | ${cpu_sched[$key]} | ${cpu_tick[$key]} | ${wakeups[$key]} | $(mib "${rss[$key]}") | $(mib "${pss[$key]}") | $(mib "${anon[$key]}") | ${libs[$key]} | ${gl[$key]} |"
    done
    echo
    echo "Libraries Quietlight maps beyond the bare program (GDK_GL=disable):" \
        "$(comm -23 "$BENCH_TMP/libs-ql" "$BENCH_TMP/libs-nogl" | paste -sd' ' -)"
    if [[ -n ${QL_BEFORE_BIN:-} ]]; then
        echo
        echo "Libraries the before build maps beyond the bare program:" \
            "$(comm -23 "$BENCH_TMP/libs-ql_before" "$BENCH_TMP/libs-nogl" | paste -sd' ' -)"
    fi
    echo
    echo "## Start-up: exec to tray icon shown ($STARTUP_RUNS warm runs, fresh configuration each)"
    echo
    echo "| Program | median ms | min ms | max ms | first run on the display, ms | failed runs | sockets left behind |"
    echo "|---|---:|---:|---:|---:|---:|---:|"
    for key in "${su_keys[@]}"; do
        read -r m lo hi <"$BENCH_TMP/stats_$key"
        echo "| ${label[$key]} | $m | $lo | $hi | ${su_first[$key]:-NA} | ${su_fail[$key]} | ${su_sock[$key]} |"
    done
    echo
    echo "Quietlight ended with status 0 and wrote its configuration in every run unless counted above" \
        "(configuration missing after $ini_missing runs)."
    if [[ -n $BARE_UPDATE_LIBS_BIN ]]; then
        echo
        echo "What the update's libraries (libcurl, OpenSSL, tinyxml2, the toolkit's HTML and network" \
            "libraries) cost a program's start-up, loaded and unused: the two GDK_GL=disable bare rows," \
            "${su_med[nogl]} ms without and ${su_med[nogl_upd]} ms with them."
    fi
    echo
    echo "## Undim latency (delay 10 s, xcompmgr running; a pointer motion through XTEST)"
    echo
    echo "| trials | median ms | min ms | max ms | failed |"
    echo "|---:|---:|---:|---:|---:|"
    echo "| $ud_n | $ud_med | $ud_min | $ud_max | $undim_fail |"
    echo
    echo "The latency runs from sending the motion to the X server until the overlay is unmapped."
    echo "With the fade on (2000 ms, the default) the motion comes as the overlay appears, at the fade's first step."
    echo
    echo "## The fade ($FADE_MS ms to opacity 200, xcompmgr running; $FADE_TRIALS trials; load average before: $fade_load_before, after: $fade_load_after)"
    echo
    echo "CPU from the scheduler's counts of all threads (\`/proc/PID/task/*/schedstat\`), ms over windows of $FADE_WINDOW_MS ms:" \
        "lit, from \`quietlight --dim-now\` through the fade, and fully dimmed, one after another in each trial (the" \
        "short-lived \`--dim-now\` client itself not counted). The fade's cost is the fade window minus the mean of the other two," \
        "per trial; median (min–max) over the trials."
    echo
    echo "| Process | build | lit window | fade window | dimmed window | one fade costs |"
    echo "|---|---|---:|---:|---:|---:|"
    declare -A fade_label=([ql]="quietlight" [cm]="xcompmgr (the compositor)" [xvfb]="Xvfb (the X server, which renders)")
    declare -A build_label=([ql]=after [ql_before]=before)
    for p in "${fade_procs[@]}"; do
        for b in "${fade_builds[@]}"; do
            line="| ${fade_label[$p]} | ${build_label[$b]}"
            for w in lit fade dimmed; do
                read -r m lo hi < <(bench_stats <"$BENCH_TMP/fadecpu-$w-$p-$b")
                line+=" | $m ($lo–$hi)"
            done
            read -r m lo hi < <(fade_extra "$p" "$b")
            echo "$line | **$m** ($lo–$hi) |"
        done
    done
    echo
    echo "The steps, as a sampler saw them: the probe reads the grey of the screen's centre every millisecond" \
        "(XGetImage of the root window, which the compositor paints) over the fade window; each change of the value is a" \
        "step that reached the screen. Background: $( [[ $root_white == yes ]] && echo "white (255), so that each step of" \
        "1.6 opacity levels moves the grey by about 1.25" || echo "the compositor's grey tile (128: two steps can share a grey" \
        "value, so the count is a lower bound)")." \
        "Trials that saw no change or a failed \`--dim-now\`: ${fade_fail[ql]}${QL_BEFORE_BIN:+ (before: ${fade_fail[ql_before]})}."
    echo
    if [[ -n ${QL_BEFORE_BIN:-} ]]; then
        echo "| Figure | after median | min | max | before median | min | max |"
        echo "|---|---:|---:|---:|---:|---:|---:|"
    else
        echo "| Figure | median | min | max |"
        echo "|---|---:|---:|---:|"
    fi
    for f in "start_grey:grey before" "end_grey:grey at the end" "changes:steps seen" \
        "steps_per_s:steps a second (first to last change)" "max_gap_ms:longest gap between two steps, ms" \
        "first_ms:\`--dim-now\` started → first step seen, ms" "last_ms:\`--dim-now\` started → last step seen, ms" \
        "max_sample_gap_ms:the sampler's own longest gap, ms"; do
        line="| ${f#*:}"
        for b in "${fade_builds[@]}"; do
            read -r m lo hi < <(fade_stat "${f%%:*}" "$b")
            line+=" | $m | $lo | $hi"
        done
        echo "$line |"
    done
    echo
    echo "## Undim during the fade, beside undim when fully dimmed (xcompmgr running)"
    echo
    echo "Each trial: the probe starts \`quietlight --dim-now\` on a lit screen, waits for the overlay, sends input through" \
        "XTEST (a pointer motion and a Shift key press and release, alternately) at the given time after the start, and" \
        "times from the input until the overlay is unmapped, as the undim latency above, and until the" \
        "screen's centre reads lit again (the compositor's repaint; the probe reads it as fast as the X server answers)."
    echo
    echo "| Input at | input | trials | median ms to unmapped | max | median ms to the pixel lit | max | failed | greys at the input (lit: $lit_grey) |"
    echo "|---|---|---:|---:|---:|---:|---:|---:|---|"
    for at in mid after; do
        for k in "motion|key" motion key; do
            case $at in mid) when="$FADE_MID_MS ms, mid-fade" ;; after) when="$FADE_AFTER_MS ms, fully dimmed" ;; esac
            case $k in "motion|key") what="both" ;; motion) what="pointer motion" ;; key) what="Shift key" ;; esac
            echo "| $when | $what | $(undim_fade_row "$BENCH_TMP/undim-$at.out" "input=($k) ") |"
        done
    done
    echo
    echo "## Idle CPU over the floors (ns clock)"
    echo
    echo "| Compared with | its ms per minute | quietlight's extra ms per minute |"
    echo "|---|---:|---:|"
    for key in bare_fresh bare nogl; do
        extra=$(awk -v a="${cpu_sched[ql]}" -v b="${cpu_sched[$key]}" 'BEGIN {printf "%.1f", a - b}')
        echo "| ${label[$key]} | ${cpu_sched[$key]} | $extra |"
    done
} >"$report"

# The figures the goals are checked against (bench/goals.txt): "FIGURE BUILD VALUE".
figures="$BENCH_TMP/run.figures"
declare -A build_name=([ql]=after [ql_before]=before)
for b in "${fade_builds[@]}"; do
    {
        echo "x11.idle_cpu_ms ${build_name[$b]} ${cpu_sched[$b]}"
        echo "x11.wakeups ${build_name[$b]} ${wakeups[$b]}"
        echo "x11.rss_kib ${build_name[$b]} ${rss[$b]}"
        echo "x11.libs ${build_name[$b]} ${libs[$b]}"
        echo "x11.startup_ms ${build_name[$b]} ${su_med[$b]}"
        read -r m _ _ < <(fade_extra ql "$b"); echo "x11.fade.app_ms ${build_name[$b]} $m"
        read -r m _ _ < <(fade_extra cm "$b"); echo "x11.fade.compositor_ms ${build_name[$b]} $m"
        read -r m _ _ < <(fade_extra xvfb "$b"); echo "x11.fade.xserver_ms ${build_name[$b]} $m"
        read -r m _ _ < <(fade_stat steps_per_s "$b"); echo "x11.fade.steps_per_s ${build_name[$b]} $m"
    } >>"$figures"
done

mkdir -p "$here/results"
cp "$report" "$here/results/latest.md"
cp "$figures" "$here/results/run.figures"
cat "$report"
if ((check)); then
    echo
    "$here/check_goals.sh" "$here/results/run.figures"
fi
