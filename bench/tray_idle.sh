#!/usr/bin/env bash
# Idle cost of the installed program with each kind of tray on one X11 desktop: the XEmbed icon
# (trayer, no StatusNotifierWatcher) and the StatusNotifierItem (the test suite's stand-in
# watcher and host on the session bus, trayer still there). The two runs alternate, ROUNDS times,
# each with a fresh configuration, WARMUP_S of settling (the program's last start-up work comes
# 30 s after it starts), then IDLE_S without input: CPU per idle minute from the scheduler's
# counts, VmRSS and RssAnon at the end. A measurement, not a test: it asserts nothing.
#
# Usage: bench/tray_idle.sh [PREFIX]   (install prefix; default build/stage, where the desktop
#                                       tests install the program)
# Environment: ROUNDS (default 2), WARMUP_S (default 35), IDLE_S (default 60).
root=$(cd "$(dirname "$0")/.." && pwd)
export QL_PREFIX=${1:-${QL_PREFIX:-$root/build/stage}}
QL_TEST_NAME=tray_idle
source "$root/tests/desktop/lib/harness.sh"
source "$root/tests/desktop/fixtures/tray_lib.sh"
source "$root/bench/lib.sh"

rounds=${ROUNDS:-2}
warmup_s=${WARMUP_S:-35}
idle_s=${IDLE_S:-60}

ql_desktop_start --tray --wm
rows=()

# measure KIND: one run of the program; appends a table row.
measure() {
    local kind=$1 watcher_out=$QL_SANDBOX/logs/watcher.$round.out
    rm -rf "$XDG_CONFIG_HOME/QuietlightProject"
    if [[ $kind == sni ]]; then
        ql_spawn "watcher.$round" "$QL_PYTHON" "$root/tests/desktop/fixtures/tray_sni_watcher.py"
        ql_wait_until 15 grep -qx ready "$watcher_out" || ql_fail "the stand-in watcher did not start"
        ql_app_start
        ql_wait_until 30 grep -q '^registered ' "$watcher_out" || ql_fail "no item registered"
    else
        tray_start
    fi
    sleep "$warmup_s"
    local before after
    before=$(bench_cpu_sched_ms "$QL_APP_PID")
    sleep "$idle_s"
    after=$(bench_cpu_sched_ms "$QL_APP_PID")
    rows+=("$(printf '| %-18s | %5s | %14s | %9s | %11s |' "$kind" "$round" \
        "$(awk -v a="$before" -v b="$after" -v w="$idle_s" 'BEGIN {printf "%.1f", (b - a) * 60 / w}')" \
        "$(bench_status_kib "$QL_APP_PID" VmRSS)" "$(bench_status_kib "$QL_APP_PID" RssAnon)")")
    tray_term
    [[ $kind == sni ]] && ql_process_stop "watcher.$round"
    return 0
}

for (( round = 1; round <= rounds; round++ )); do
    measure xembed
    measure sni
done

{
    echo "## Idle cost by tray kind (X11)"
    echo
    echo "$rounds rounds, ${warmup_s} s settling then ${idle_s} s idle each; $QL_APP."
    echo
    echo "| tray               | round | CPU ms per min | VmRSS KiB | RssAnon KiB |"
    echo "|--------------------|------:|---------------:|----------:|------------:|"
    printf '%s\n' "${rows[@]}"
}
