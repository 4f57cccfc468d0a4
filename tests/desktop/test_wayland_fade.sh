#!/bin/bash
# The fade on sway's two outputs, as a new user meets it (no settings file of the user's; an
# all-users file gives a 10 s delay, so the fade is the default 2 s to the default opacity),
# read by grim again and again across the outputs' shared edge, both outputs in each capture:
# "Dim Now" from the menu (clicked over dbusmenu, the item registered with a stand-in tray
# host) fades; the idle dimming comes a full delay after the last input and fades; on each output every
# reading is as dark as the one before or darker, in small steps, down to the opacity, reached
# within the fade and one frame of the first change, and kept. A pointer motion, then a key,
# in the middle of a fade light both outputs at once, and the next dimming comes a full delay
# after that input, fading again from clear. With a fade of 0 the dimming comes in one step. A
# screenshot taken in the middle of a fade is kept as mid-fade.png among the artifacts.

source "$(dirname "$0")/lib/sway_harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"
source "$(dirname "$0")/fixtures/wayland_lib.sh"
source "$(dirname "$0")/fixtures/fade_lib.sh"

"$QL_PYTHON" -c 'import dbus, gi' 2>/dev/null || ql_skip "$QL_PYTHON lacks dbus or gi"

# A key goes through wtype, which waits 100 ms before it types (wayland_input times it from
# before that), and a reading's capture takes tens of milliseconds of its own.
FADE_UNDIM_MS=700

ql_wl_start
ql_spawn watcher "$QL_PYTHON" "$CORE_FIXTURES/tray_sni_watcher.py"
WATCHER_OUT=$QL_SANDBOX/logs/watcher.out
ql_wait_until 15 grep -qx ready "$WATCHER_OUT" || ql_fail "the stand-in tray host did not start"
core_write "$(core_global_ini)" '[NPrefs/app_ints]' '0=10'
[[ ! -e $(core_user_ini) ]] || ql_fail "a settings file exists before the first start"
wayland_input ql_wl_key space

app_up() { grep -q '^quietlight desktop: ' "$QL_APP_ERR"; }
start_app() {
    ql_app_start
    ql_wait_until 15 app_up || ql_fail "the program did not say which desktop it found: $(cat "$QL_APP_ERR")"
}
start_app

# One capture across the shared edge: HEADLESS-1 at 1270,400 (its pixel 0) and HEADLESS-2 at
# 10,400 (its pixel 20).
REGION="1270,400 21x1" PIXELS=(0 20)
SAMPLES= SAMPLER=

# sample_start NAME MS: readings for MS milliseconds in the background, in SAMPLES.
sample_start() {
    ql_spawn "sample.$1" bash "$CORE_FIXTURES/wayland_fade_sample.sh" "$2" "$REGION" "${PIXELS[@]}"
    SAMPLES=$QL_SANDBOX/logs/sample.$1.out SAMPLER=sample.$1 SAMPLER_PID=$QL_SPAWNED_PID
}

# sample_end: the latest readings end (bounded: their length has passed already, and a capture
# has a bound of its own).
sample_end() {
    ql_wait_until 15 ! _ql_alive "$SAMPLER_PID" || ql_fail "the sampling $SAMPLER did not end"
    ql_process_stop "$SAMPLER" >/dev/null 2>&1 || true
}

# check NAME SAMPLES [INPUT_MS [NEXT_INPUT_MS]]: fade_check on the readings, logged.
check() {
    local name=$1 out; shift
    out=$(fade_check "$@") || ql_fail "$name: $out"
    ql_log "$name: $out"
}

# mid_fade: the latest readings show a fade under way, begun after the latest input.
mid_fade() { fade_under_way "$SAMPLES" "$(input_ms)" 3; }

input_ms() { printf '%d.%03d\n' $(( WAYLAND_LAST_INPUT / 1000 )) $(( WAYLAND_LAST_INPUT % 1000 )); }
until_input_plus() {
    _ql_us "$1"; _ql_now
    local left=$(( WAYLAND_LAST_INPUT + _QL_US - _QL_NOW ))
    (( left > 0 )) || left=0
    printf '%d.%06d\n' $(( left / 1000000 )) $(( left % 1000000 ))
}

# ---- Dim Now fades
registered_item() { awk '$1 == "registered" && $3 == "/StatusNotifierItem" { item = $2 } END { print item }' "$WATCHER_OUT" | grep .; }
item=$(ql_wait_output 20 registered_item) || ql_fail "the program's item did not register"
sample_start dim-now 5000
_ql_as timeout 10 "$QL_PYTHON" "$CORE_FIXTURES/tray_sni_menu.py" click "$item" "Dim Now" ||
    ql_fail "the click on Dim Now was refused"
sample_end
check "Dim Now" "$SAMPLES"

# ---- an input lights it; the idle dimming comes a full delay later and fades
sample_start idle 14000
wayland_input ql_wl_motion
ql_wait_until "$(until_input_plus 13)" mid_fade || ql_fail "no fade under way 13 s after the input"
mkdir -p "$QL_ARTIFACTS"
ql_wl_screenshot "$QL_SANDBOX/logs/mid-fade.png" && mv -f "$QL_SANDBOX/logs/mid-fade.png" "$QL_ARTIFACTS/" ||
    ql_log "no screenshot of the fade"
sample_end
check "idle dimming" "$SAMPLES" "$(input_ms)"

# ---- input in the middle of the fade, a pointer motion then a key: lit at once, and the next
# dimming a full delay after it. Each sampling begins just before its input and runs until the
# middle of the next fade.
sample_start cancel-0 12500
wayland_input ql_wl_motion
what="the input that lit the idle dimming"
ql_wait_until "$(until_input_plus 13)" mid_fade || ql_fail "no fade under way 13 s after $what"
prev_samples=$SAMPLES prev_sampler=$SAMPLER prev_input=$(input_ms)
n=0
for input in "a pointer motion:ql_wl_motion" "a key:ql_wl_key space"; do
    n=$(( n + 1 ))
    sample_start "cancel-$n" 14500
    # shellcheck disable=SC2086  # the input's words
    wayland_input ${input#*:}
    ql_process_stop "$prev_sampler" >/dev/null 2>&1 || true
    check "after $what, up to ${input%%:*} in the fade" "$prev_samples" "$prev_input" "$(input_ms)"
    what="${input%%:*} in the fade"
    ql_wait_until "$(until_input_plus 13)" mid_fade || ql_fail "no fade under way 13 s after $what"
    prev_samples=$SAMPLES prev_sampler=$SAMPLER prev_input=$(input_ms)
done
# The last one runs to the end of its fade.
sample_end
check "after $what" "$SAMPLES" "$prev_input"

# ---- a fade of 0: one step, as without a fade
core_stop_with TERM
core_write "$(core_user_ini)" '[NPrefs/app_ints]' '2=0'
ql_wayland_own "$HOME"
start_app
FADE_MS=0
sample_start no-fade 13500
wayland_input ql_wl_motion
sample_end
check "no fade" "$SAMPLES" "$(input_ms)"
core_no_assertions
core_no_toolkit_warnings
