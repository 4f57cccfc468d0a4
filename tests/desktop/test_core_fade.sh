#!/bin/bash
# The fade on two monitors, as a new user meets it (no settings file of the user's; an
# all-users file gives a 10 s delay, so the fade is the default 2 s to the default opacity),
# read pixel by pixel every few milliseconds in the middle of each monitor: "Dim Now" fades
# (and the release of the key that chose it does not cancel it); the idle dimming comes a
# full delay after the last input and fades; on each monitor every reading is as dark as the
# one before or darker, in small steps, down to the opacity, reached within the fade and one
# frame of the first change, and kept. A pointer motion, then a key, in the middle of a fade
# light the screen at once, and the next dimming comes a full delay after that input, fading
# again from clear. With a fade of 0 the dimming comes in one step. Runs on Xorg's dummy driver
# (two monitors), under openbox with xcompmgr. A screenshot taken in the middle of a fade is
# kept as mid-fade.png among the artifacts.

QL_SCREEN=2304x800x24
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"
source "$(dirname "$0")/fixtures/fade_lib.sh"

core_start_on_two_monitors

# The middle of each monitor.
POINTS=(640 400 1792 384)
SAMPLES=

# sample_start NAME MS: readings of POINTS for MS milliseconds in the background, in SAMPLES.
sample_start() {
    ql_spawn "sample.$1" "$QL_XPROBE" sample "$2" "${POINTS[@]}"
    SAMPLES=$QL_SANDBOX/logs/sample.$1.out
    SAMPLER=sample.$1
}
# sample_end: the latest readings end (bounded: the sampling's own length and a margin).
sample_end() {
    local pid=$QL_SPAWNED_PID
    ql_wait_until 20 ! _ql_alive "$pid" || ql_fail "the sampling $SAMPLER did not end"
    ql_process_stop "$SAMPLER" >/dev/null 2>&1 || true
}

# check NAME SAMPLES [INPUT_MS [NEXT_INPUT_MS]]: fade_check on the readings, logged.
check() {
    local name=$1 file=$2 out; shift 2
    out=$(fade_check "$file" "$@") || ql_fail "$name: $out"
    ql_log "$name: $out"
}

# mid_fade: the latest readings show a fade under way, begun after the latest input.
mid_fade() { fade_under_way "$SAMPLES" "$(input_ms)" 3; }

# press_key KEY: a key pressed, its time (the press, which is what undims) in CORE_INPUT_US and
# CORE_INPUT_SENT_US as core_input keeps them, then released.
press_key() {
    CORE_INPUT_SENT_US=$(_core_now_us)
    timeout 10 xdotool keydown "$1"
    CORE_INPUT_US=$(core_last_input) || ql_fail "cannot read the X idle time"
    timeout 10 xdotool keyup "$1"
}

# ms US: microseconds since the epoch as fade_check takes times, in milliseconds.
ms() { printf '%d.%03d\n' $(( $1 / 1000 )) $(( $1 % 1000 )); }
input_ms() { ms "$CORE_INPUT_US"; }

# ---- Dim Now fades; the menu key's release does not cancel it
ql_open_tray_menu "$CORE_ICON" >/dev/null || ql_fail "the tray menu did not open"
sample_start dim-now 5000
ql_menu_select 4
sample_end
check "Dim Now" "$SAMPLES"
core_overlay_shown || ql_fail "the overlay went without input after Dim Now"

# ---- an input lights it; the idle dimming comes a full delay later and fades
sample_start idle 13500
core_input move 420 400
ql_wait_until "$(_core_until_input_plus 12)" mid_fade || ql_fail "no fade under way 12 s after the input"
mkdir -p "$QL_ARTIFACTS"
ql_screenshot "$QL_ARTIFACTS/mid-fade.png" || ql_log "no screenshot of the fade"
sample_end
check "idle dimming" "$SAMPLES" "$(input_ms)"

# ---- input in the middle of the fade, a pointer motion then a key: lit at once, and the next
# dimming a full delay after it. Each sampling begins just before its input and runs until the
# middle of the next fade. The readings before an input are cut off at a time the input had
# certainly not come yet, so that none of them can show its effect.
sample_start cancel-0 11500
core_input move 440 400
what="the input that lit the idle dimming"
ql_wait_until "$(_core_until_input_plus 12)" mid_fade || ql_fail "no fade under way 12 s after $what"
prev_samples=$SAMPLES prev_sampler=$SAMPLER prev_input=$(input_ms)
n=0
for input in "a pointer motion:core_input move 460 400" "a key:press_key shift"; do
    n=$(( n + 1 ))
    sample_start "cancel-$n" 13500
    ${input#*:}
    ql_process_stop "$prev_sampler" >/dev/null 2>&1 || true
    ql_log "${input%%:*}: sent at $(ms "$CORE_INPUT_SENT_US"), counted by the X server at $(input_ms)"
    check "after $what, up to ${input%%:*} in the fade" "$prev_samples" "$prev_input" "$(core_before_input_ms)"
    what="${input%%:*} in the fade"
    ql_wait_until "$(_core_until_input_plus 12)" mid_fade || ql_fail "no fade under way 12 s after $what"
    prev_samples=$SAMPLES prev_sampler=$SAMPLER prev_input=$(input_ms)
done
# The last one runs to the end of its fade.
sample_end
check "after $what" "$SAMPLES" "$prev_input"

# ---- a fade of 0: one step, as without a fade
core_stop_with TERM
core_write "$(core_user_ini)" '[NPrefs/app_ints]' '2=0'
core_start
FADE_MS=0
sample_start no-fade 12500
core_input move 480 400
sample_end
check "no fade" "$SAMPLES" "$(input_ms)"
core_no_assertions
