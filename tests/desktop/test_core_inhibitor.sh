#!/bin/bash
# While a program holds the display on through the desktop's session service
# (GNOME's session manager, or KDE's power management), the overlay never
# comes on its own however long the user is idle; once the inhibitor is
# released (the service answers no, or goes away) it comes at the next tick.
# The services are stand-ins on the test's session bus.

source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"

"$QL_PYTHON" -c 'import dbus, gi' 2>/dev/null || ql_skip "$QL_PYTHON lacks dbus or gi"

ql_desktop_start --tray --wm
core_write "$(core_user_ini)" '[NPrefs/app_ints]' '0=10' '1=200'
core_start

# kind, asked as, how the inhibitor is released
rows=(
    "gnome IsInhibited 8 answer"
    "kde HasInhibition 4 exit"
)
x=300
for row in "${rows[@]}"; do
    read -r kind method flag release <<<"$row"
    ql_log "---- $kind, released by: $release"
    held=$TMPDIR/$kind.inhibiting
    touch "$held"
    ql_spawn "inhibitor.$kind" "$QL_PYTHON" "$CORE_FIXTURES/core_fake_inhibitor.py" "$kind" "$held"
    log=$QL_SANDBOX/logs/inhibitor.$kind.out
    ql_wait_until 15 grep -qx ready "$log" || ql_fail "the $kind stand-in did not start"

    x=$(( x + 40 ))
    core_input move "$x" 300
    # Well past the delay, the screen stays lit.
    if ql_wait_until "$(_core_until_input_plus 14)" core_overlay_shown; then
        ql_fail "overlay shown $(core_since_input) s after the last input despite the $kind inhibitor"
    fi
    grep -qx "$method $flag -> true" "$log" || ql_fail "the program never asked $method($flag): $(cat "$log")"

    case $release in
        answer) rm -- "$held" ;;
        exit) ql_process_stop "inhibitor.$kind" || true ;;
    esac
    ql_wait_until 2.6 core_overlay_shown || ql_fail "overlay not shown after the $kind inhibitor went"
    [[ $release != answer ]] || grep -qx "$method $flag -> false" "$log" ||
        ql_fail "overlay shown before $method answered false"

    core_input move "$x" 340
    core_expect_hidden 2.6
done
