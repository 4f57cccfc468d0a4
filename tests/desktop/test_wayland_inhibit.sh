#!/bin/bash
# On sway, which has no screen saver service of its own, the program serves
# org.freedesktop.ScreenSaver: a player's inhibition holds the outputs lit
# well past the delay, and once it is released the next check dims (the
# compositor's "idle" came meanwhile).

source "$(dirname "$0")/lib/sway_harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"

_ql_need gdbus
"$QL_PYTHON" -c 'import gi; gi.require_version("Gio", "2.0")' 2>/dev/null ||
    ql_skip "$QL_PYTHON lacks gi"
SS_PATH=/org/freedesktop/ScreenSaver

ql_wl_start
core_write "$(core_user_ini)" '[NPrefs/app_ints]' '0=10' '1=200'
ql_wayland_own "$HOME"
ql_app_start

ss_owned() {
    _ql_as timeout 10 gdbus call --session --dest org.freedesktop.DBus \
        --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.GetNameOwner \
        org.freedesktop.ScreenSaver >/dev/null 2>&1
}
# The program takes the name once the session has settled, 30 s after it starts.
ql_wait_until 45 ss_owned || ql_fail "the program did not take org.freedesktop.ScreenSaver"

# A player on the bus (as the desktop's user), taking commands on a fifo.
mkfifo "$TMPDIR/player.fifo"
ql_wayland_own "$TMPDIR/player.fifo"
ql_spawn player "$QL_PYTHON" "$CORE_FIXTURES/core_screensaver_client.py" "$TMPDIR/player.fifo"
ql_wait_until 15 grep -q '^ready ' "$QL_SANDBOX/logs/player.out" || ql_fail "the player did not start"
player() {
    local out=$QL_SANDBOX/logs/player.out count
    count=$(wc -l <"$out")
    printf '%s\n' "$*" >"$TMPDIR/player.fifo"
    ql_wait_until 20 eval '(( $(wc -l <"$out") > count ))' || ql_fail "the player did not answer '$*'"
    sed -n "$(( count + 1 ))p" "$out"
}

answer=$(player inhibit "$SS_PATH")
[[ $answer == 'cookie '* ]] || ql_fail "Inhibit answered: $answer"
ql_wl_key space
dimmed() { ql_sway_grey_near HEADLESS-1 640 400 55 3; }
if ql_wait_until 14 dimmed; then ql_fail "dimmed despite the inhibition"; fi
ql_sway_grey_near HEADLESS-2 512 384 255 0 || ql_fail "HEADLESS-2 is not lit"

[[ $(player uninhibit "$SS_PATH" "${answer#cookie }") == ok ]] || ql_fail "UnInhibit refused"
ql_wait_until 2.6 dimmed || ql_fail "not dimmed after the inhibition ended"
core_no_assertions
