#!/bin/bash
# On a desktop without a screen saver service, the program serves the
# inhibition half of org.freedesktop.ScreenSaver itself: a player's Inhibit
# keeps the overlay away past the delay on either object path; UnInhibit, or
# the player leaving the bus, releases it; another program cannot release it
# with the player's cookie; no program can hold more than the cap. The name is
# never taken from a program that owns it (here a stand-in for the desktop's
# own service, which would allow it), only asked for once it is free, and
# given up to a later owner that asks to replace it; the program runs on and
# serves again once that owner has left.

source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"

_ql_need gdbus
"$QL_PYTHON" -c 'import gi; gi.require_version("Gio", "2.0")' 2>/dev/null ||
    ql_skip "$QL_PYTHON lacks gi"

SS_PATHS=(/org/freedesktop/ScreenSaver /ScreenSaver)
CAP=64

# ---- bus helpers

_bus() {
    timeout 10 gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method "org.freedesktop.DBus.$1" "${@:2}" 2>/dev/null
}

# ss_owner_pid: the pid of the program owning org.freedesktop.ScreenSaver.
ss_owner_pid() {
    local out owner
    out=$(_bus GetNameOwner org.freedesktop.ScreenSaver) || return 1
    owner=${out#*\'}; owner=${owner%%\'*}
    out=$(_bus GetConnectionUnixProcessID "$owner") || return 1
    out=${out#*uint32 }
    printf '%s\n' "${out%%,*}"
}
ss_owned_by() { [[ $(ss_owner_pid) == "$1" ]]; }

# ss_client NAME: a bus client taking commands (core_screensaver_client.py).
ss_client() {
    local name=$1
    mkfifo "$TMPDIR/$name.fifo"
    ql_spawn "$name" "$QL_PYTHON" "$CORE_FIXTURES/core_screensaver_client.py" "$TMPDIR/$name.fifo"
    ql_wait_until 15 grep -q '^ready ' "$QL_SANDBOX/logs/$name.out" || ql_fail "$name did not start"
}

# ss_send NAME COMMAND...: the client's answer (one line).
ss_send() {
    local name=$1; shift
    local out=$QL_SANDBOX/logs/$name.out count
    count=$(wc -l <"$out")
    printf '%s\n' "$*" >"$TMPDIR/$name.fifo"
    ql_wait_until 20 eval '(( $(wc -l <"$out") > count ))' || ql_fail "$name did not answer '$*'"
    sed -n "$(( count + 1 ))p" "$out"
}

# ss_exit NAME: the client ends at once, undoing nothing.
ss_exit() {
    printf 'exit\n' >"$TMPDIR/$1.fifo"
    ql_wait_until 10 ! _ql_is_running "$1" || ql_fail "$1 did not exit"
    ql_process_stop "$1" || true
}

# ss_inhibit NAME PATH: prints the cookie.
ss_inhibit() {
    local answer
    answer=$(ss_send "$1" inhibit "$2")
    [[ $answer == 'cookie '* ]] || ql_fail "Inhibit on $2 answered: $answer"
    printf '%s\n' "${answer#cookie }"
}

# expect_lit_until SECONDS: no overlay until SECONDS after the last input.
expect_lit_until() {
    if ql_wait_until "$(_core_until_input_plus "$1")" core_overlay_shown; then
        ql_fail "overlay shown $(core_since_input) s after the last input despite an inhibition"
    fi
}

X=300
next_input() { X=$(( X + 20 )); core_input move "$X" 400; }

ql_desktop_start --tray --wm
core_write "$(core_user_ini)" '[NPrefs/app_ints]' '0=10' '1=200'

# ---- the desktop's own service holds the name when the program starts
ss_client desktop
[[ $(ss_send desktop own) == 'own 1' ]] || ql_fail "the stand-in could not own the name"
core_start
# Well past the time the program waits for the session to settle, the name
# stays where it was.
if ql_wait_until 36 ! ss_owned_by "$QL_SPAWNED_PID"; then
    ql_fail "the name was taken from its owner (now pid $(ss_owner_pid))"
fi
ql_process_stop desktop || true
ql_wait_until 5 ss_owned_by "$QL_APP_PID" ||
    ql_fail "the program did not take the free name (owner: $(ss_owner_pid || echo none))"

# ---- Inhibit / UnInhibit, and a foreign cookie
ss_client player
next_input
core_expect_hidden 2.6
cookie=$(ss_inhibit player "${SS_PATHS[0]}")
next_input
expect_lit_until 14
other=$(timeout 10 gdbus call --session --dest org.freedesktop.ScreenSaver \
            --object-path "${SS_PATHS[0]}" --method org.freedesktop.ScreenSaver.UnInhibit "$cookie" 2>&1) &&
    ql_fail "another program ended the player's inhibition: $other"
[[ $other == *InvalidArgs* ]] || ql_fail "unexpected answer to a foreign cookie: $other"
if ql_wait_until 2.5 core_overlay_shown; then ql_fail "overlay shown after the foreign UnInhibit"; fi
[[ $(ss_send player uninhibit "${SS_PATHS[0]}" "$cookie") == ok ]] || ql_fail "UnInhibit refused"
ql_wait_until 2.6 core_overlay_shown || ql_fail "overlay not shown after UnInhibit"

# ---- the other path; the player leaves the bus without UnInhibit
next_input
core_expect_hidden 2.6
ss_inhibit player "${SS_PATHS[1]}" >/dev/null
next_input
expect_lit_until 14
ss_exit player
ql_wait_until 2.6 core_overlay_shown || ql_fail "overlay not shown after the player left the bus"

# ---- the cap
ss_client flooder
answer=$(ss_send flooder flood "${SS_PATHS[1]}" $(( CAP + 6 )))
[[ $answer == "flood ok=$CAP error=org.freedesktop.DBus.Error.LimitsExceeded" ]] ||
    ql_fail "flood of Inhibit calls: $answer"
ss_exit flooder

# ---- a later owner takes the name over while an inhibition is held
next_input
core_expect_hidden 2.6
ss_client player2
ss_inhibit player2 "${SS_PATHS[0]}" >/dev/null
ss_client later
[[ $(ss_send later own) == 'own 1' ]] || ql_fail "a later owner could not replace the program"
ql_wait_until 5 ss_owned_by "$QL_SPAWNED_PID" || ql_fail "the later owner does not own the name"
ql_app_running || ql_fail "the program ended when the name was taken over"
# Its inhibitions went with the name: the overlay comes after the delay.
next_input
core_expect_shown 10 11.5
next_input
core_expect_hidden 2.6
ql_process_stop later || true
ql_wait_until 5 ss_owned_by "$QL_APP_PID" || ql_fail "the program did not serve again after the later owner left"
ss_inhibit player2 "${SS_PATHS[0]}" >/dev/null
next_input
expect_lit_until 14
core_no_assertions
