#!/bin/bash
# The program stopped for a while (SIGSTOP: a frozen or swapped-out session) on sway: with a
# 10 s delay, a key, the program stopped at once, another key 11.5 s later while it is still
# stopped (after the compositor has said "idle", before it is resumed), and SIGCONT at 14.5 s:
# the compositor's "idle" and "resumed" reach it in one batch, and what counts is the state
# after both, the user's key: the outputs stay lit, and dim one delay after that key.

source "$(dirname "$0")/lib/sway_harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"
source "$(dirname "$0")/fixtures/wayland_lib.sh"

OUTPUTS=("HEADLESS-1 640 400" "HEADLESS-2 512 384")
greys() { wayland_greys "${OUTPUTS[@]}"; }
all_lit() { ql_wayland_covered "$WAYLAND_LIT" 3 "${OUTPUTS[@]}"; }
# begun: either output darker than lit, the dimming begun.
begun() {
    local grey
    for grey in $(ql_wayland_greys "${OUTPUTS[@]}"); do
        (( grey <= WAYLAND_LIT - WAYLAND_BEGUN )) && return 0
    done
    return 1
}
# at SECONDS: waits until SECONDS after the key that started the round.
at() {
    local left
    _ql_now
    _ql_us "$1"
    left=$(( start + _QL_US - _QL_NOW ))
    (( left > 0 )) || ql_fail "the round is late: ${1} s after its key had passed already"
    sleep "$(( left / 1000000 )).$(printf '%06d' $(( left % 1000000 )))"
}

ql_wl_start
ql_sway_keyboard
core_write "$(core_user_ini)" '[NPrefs/app_ints]' '0=10'
ql_wayland_own "$HOME"
ql_app_start
ql_wait_until 15 grep -q '^quietlight desktop: ' "$QL_APP_ERR" || ql_fail "the program did not start"

for round in 1 2; do
    ql_log "---- round $round"
    _ql_now; start=$_QL_NOW
    ql_wl_key space
    # (The second round's key ends the first round's dimming.)
    ql_wait_until 3 all_lit || ql_fail "not lit after the key: $(greys)"
    kill -STOP "$QL_APP_PID"
    at 11.5
    wayland_input ql_wl_key space
    at 14.5
    kill -CONT "$QL_APP_PID"
    # Dimming at once after the stall would show within a second; two leave room for a load.
    ! ql_wait_until 2 begun || ql_fail "dimmed after the stall, though a key came during it: $(greys)"
    all_lit || ql_fail "not lit after the stall: $(greys)"
    # The idle clock runs from the key during the stall.
    wayland_expect_idle_dimming 10 12.5 "${OUTPUTS[0]}" "${OUTPUTS[@]}"
done
core_stop_with TERM
core_no_assertions
