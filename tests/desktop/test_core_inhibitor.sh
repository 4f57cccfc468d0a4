#!/bin/bash
# While a program holds the display on through the desktop's services
# (GNOME's session manager, KDE's power management, or logind on the system
# bus), the overlay never comes on its own however long the user is idle;
# once the inhibitor is released (the service answers no, or goes away) it
# comes within a second, as the program asks again each second while a
# service it can only ask holds the display past the delay. The services are stand-ins, all running at once:
# while one holds the display, the others answer no, so no answer ends the
# asking and the rows do not depend on their order. logind's runs on a second
# private bus given to the program as the system bus.

source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"

"$QL_PYTHON" -c 'import dbus, gi' 2>/dev/null || ql_skip "$QL_PYTHON lacks dbus or gi"

ql_desktop_start --tray --wm

# The second bus, standing in for the system bus.
conf=$QL_SANDBOX/desktop/system-bus.conf
sed -e 's|<type>session</type>|<type>system</type>|' \
    -e "s|unix:path=$XDG_RUNTIME_DIR/bus|unix:path=$QL_SANDBOX/desktop/system_bus_socket|" \
    "$QL_SANDBOX/desktop/session-bus.conf" >"$conf"
ql_spawn sysbus dbus-daemon --nofork --nopidfile --config-file="$conf" --print-address=1
ql_wait_until 15 test -s "$QL_SANDBOX/logs/sysbus.out" || ql_fail "the second bus did not start"
read -r DBUS_SYSTEM_BUS_ADDRESS <"$QL_SANDBOX/logs/sysbus.out"
export DBUS_SYSTEM_BUS_ADDRESS

# start_stand_in KIND: the stand-in for KIND, answering no until its flag file exists.
start_stand_in() {
    local log=$QL_SANDBOX/logs/inhibitor.$1.out
    : >"$log"
    ql_spawn "inhibitor.$1" "$QL_PYTHON" "$CORE_FIXTURES/core_fake_inhibitor.py" "$1" "$TMPDIR/$1.inhibiting"
    ql_wait_until 15 grep -qx ready "$log" || ql_fail "the $1 stand-in did not start"
}
for kind in gnome kde logind; do start_stand_in "$kind"; done

core_write "$(core_user_ini)" '[NPrefs/app_ints]' '0=10' '1=200'
core_start

# kind, what the program asks and the answer that holds the display, release
rows=(
    "gnome|IsInhibited 8 -> true|IsInhibited 8 -> false|answer"
    "kde|HasInhibition 4 -> true||exit"
    "logind|Get BlockInhibited -> sleep:idle|Get BlockInhibited -> sleep|answer"
)
x=300
for row in "${rows[@]}"; do
    IFS='|' read -r kind held_answer free_answer release <<<"$row"
    ql_log "---- $kind, released by: $release"
    log=$QL_SANDBOX/logs/inhibitor.$kind.out
    touch "$TMPDIR/$kind.inhibiting"

    x=$(( x + 40 ))
    core_input move "$x" 300
    # Well past the delay, the screen stays lit.
    if ql_wait_until "$(_core_until_input_plus 14)" core_overlay_shown; then
        ql_fail "overlay shown $(core_since_input) s after the last input despite the $kind inhibitor"
    fi
    grep -qxF "$held_answer" "$log" || ql_fail "the program never asked $kind: $(cat "$log")"

    case $release in
        answer) rm -- "$TMPDIR/$kind.inhibiting" ;;
        exit) ql_process_stop "inhibitor.$kind" || true ;;
    esac
    ql_wait_until 2.6 core_overlay_shown || ql_fail "overlay not shown after the $kind inhibitor went"
    [[ -z $free_answer ]] || grep -qxF "$free_answer" "$log" ||
        ql_fail "overlay shown before $kind answered no"

    core_input move "$x" 340
    core_expect_hidden 2.6
    if [[ $release == exit ]]; then
        rm -- "$TMPDIR/$kind.inhibiting"
        start_stand_in "$kind"
    fi
done
