#!/usr/bin/env bash
# Quietlight on Wayland beside X11, in one run: idle CPU per minute and memory of the installed
# program on a headless sway (layer-shell, org_kde_kwin_idle) and on Xvfb at the same time, then
# how soon a key press takes the overlay away on sway.
#
#   bench/wayland.sh [--quick]        (QL_PREFIX: the install prefix, default build/stage)
#
# It runs on the desktop test harness (tests/desktop/lib/sway_harness.sh): sway and everything
# on it run as the test user when started as root. Figures can be changed with IDLE_S and
# UNDIM_TRIALS. The undim time is measured from the return of the key's wtype to the first grim
# capture that reads the output lit, so it includes up to one capture; the capture time alone
# is reported beside it.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(dirname "$here")
: "${QL_PREFIX:=$top/build/stage}"
export QL_PREFIX QL_TEST_NAME=bench_wayland
quick=0
[[ ${1:-} == --quick ]] && quick=1
if ((quick)); then IDLE_S=${IDLE_S:-20} UNDIM_TRIALS=${UNDIM_TRIALS:-3}; else
    IDLE_S=${IDLE_S:-60} UNDIM_TRIALS=${UNDIM_TRIALS:-10}; fi
WARMUP_S=35   # past the program's settling at 30 s

source "$top/tests/desktop/lib/sway_harness.sh"
source "$top/tests/desktop/fixtures/core_lib.sh"
source "$here/lib.sh"

ql_sway_start
_ql_need wtype Xvfb
core_write "$(core_user_ini)" '[NPrefs/app_ints]' '0=3600' '1=200'
# The same program under a second name, so that the single-instance check lets both run.
mkdir -p "$QL_SANDBOX/bin"
ln -s "$QL_APP" "$QL_SANDBOX/bin/quietlight-x11"
ql_wayland_own "$HOME" "$QL_SANDBOX/bin"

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
ql_log "idle cost: ${WARMUP_S} s warm-up, ${IDLE_S} s measured"
sleep "$WARMUP_S"   # start-up work is not idle cost
declare -A pid=([sway]=$sway_pid [x11]=$x11_pid) c0 c1 rss anon
for k in sway x11; do c0[$k]=$(bench_cpu_sched_ms "${pid[$k]}"); done
t0=$(date +%s.%N)
sleep "$IDLE_S"     # the measured idle time
t1=$(date +%s.%N)
for k in sway x11; do
    c1[$k]=$(bench_cpu_sched_ms "${pid[$k]}")
    rss[$k]=$(bench_status_kib "${pid[$k]}" VmRSS)
    anon[$k]=$(bench_status_kib "${pid[$k]}" RssAnon)
done
per_min() { awk -v a="$1" -v b="$2" -v s="$t0" -v e="$t1" 'BEGIN {printf "%.1f", (b - a) * 60 / (e - s)}'; }
ql_app_stop 5 "$x11_pid" || true
ql_app_stop 5 "$sway_pid" || true

# ---- undim time on sway, at a 10 s delay
core_write "$(core_user_ini)" '[NPrefs/app_ints]' '0=10' '1=200'
ql_wayland_own "$HOME"
ql_app_start
dimmed() { ql_sway_grey_near HEADLESS-1 640 400 55 3; }
lit() { ql_sway_grey_near HEADLESS-1 640 400 255 3; }
undim=() grab=()
for ((i = 0; i < UNDIM_TRIALS; i++)); do
    ql_wait_until 30 dimmed || ql_fail "not dimmed for trial $i"
    _ql_now; g0=$_QL_NOW; ql_sway_grey HEADLESS-1 640 400 >/dev/null; _ql_now
    grab+=($(( (_QL_NOW - g0) / 1000 )))
    ql_sway_key space
    _ql_now; k=$_QL_NOW
    ql_wait_until 5 lit || ql_fail "not undimmed in trial $i"
    _ql_now; undim+=($(( (_QL_NOW - k) / 1000 )))
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

cat <<REPORT

## Quietlight on sway and on X11 ($(date '+%Y-%m-%d %H:%M'), load $(cut -d' ' -f1-3 /proc/loadavg))

| | CPU per idle minute (ms) | resident (MiB) | anonymous (MiB) |
|---|---|---|---|
| sway (layer-shell, org_kde_kwin_idle) | $(per_min "${c0[sway]}" "${c1[sway]}") | $(( rss[sway] / 1024 )) | $(( anon[sway] / 1024 )) |
| Xvfb (X11 windows, X screen saver) | $(per_min "${c0[x11]}" "${c1[x11]}") | $(( rss[x11] / 1024 )) | $(( anon[x11] / 1024 )) |

Idle window ${IDLE_S} s after ${WARMUP_S} s of warm-up, both programs at once.

Undim on sway, key press to a lit output, ${UNDIM_TRIALS} trials: median $(median "${undim[@]}") ms
(all: ${undim[*]}); one grim capture alone: median $(median "${grab[@]}") ms.
REPORT
