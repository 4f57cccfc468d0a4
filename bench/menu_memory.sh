#!/usr/bin/env bash
# Memory of the installed program while its tray menu is opened and closed many times and its
# value prompts are opened and cancelled again and again: VmRSS and RssAnon from
# /proc/PID/status, sampled along the way. A measurement, not a test: it asserts nothing.
#
# Usage: bench/menu_memory.sh [PREFIX]    (install prefix; default build/stage, where the desktop
#                                          tests install the program)
# Environment: MENU_CYCLES (default 200), PROMPT_CYCLES (default 30), SAMPLE_EVERY (default 20).
root=$(cd "$(dirname "$0")/.." && pwd)
export QL_PREFIX=${1:-${QL_PREFIX:-$root/build/stage}}
QL_TEST_NAME=menu_memory
source "$root/tests/desktop/lib/harness.sh"
source "$root/tests/desktop/fixtures/tray_lib.sh"

menu_cycles=${MENU_CYCLES:-200}
prompt_cycles=${PROMPT_CYCLES:-30}
every=${SAMPLE_EVERY:-20}

status_kib() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$QL_APP_PID/status"; }

samples=() rss=() anon=()
sample() {
    rss+=("$(status_kib VmRSS)")
    anon+=("$(status_kib RssAnon)")
    samples+=("$(printf '| %-24s | %9s | %11s |' "$1" "${rss[-1]}" "${anon[-1]}")")
}

ql_desktop_start --tray --wm
tray_start
# Let the start-up settle (fonts, theme, the tray's first paint) before the first sample.
tray_open_menu
tray_close_menus
sample "start (menu opened once)"

started=${EPOCHREALTIME/[.,]/}
for (( i = 1; i <= menu_cycles; i++ )); do
    tray_open_menu
    xdotool key Escape
    ql_wait_until 5 _ql_no_popup_menu || ql_fail "the menu did not close (cycle $i)"
    (( i % every == 0 )) && sample "menu $i"
done
menu_s=$(( (${EPOCHREALTIME/[.,]/} - started) / 1000000 ))

started=${EPOCHREALTIME/[.,]/}
for (( i = 1; i <= prompt_cycles; i++ )); do
    if (( i % 2 )); then row=$TRAY_SET_DELAY title="Quietlight - Set Delay"
    else row=$TRAY_SET_OPACITY title="Quietlight - Set Opacity"; fi
    tray_choose "$row"
    prompt=$(tray_dialog "$title") || ql_fail "no prompt (cycle $i)"
    xdotool key Escape
    ql_wait_until 10 tray_gone "$prompt" || ql_fail "the prompt did not close (cycle $i)"
    (( i % 10 == 0 )) && sample "prompt $i"
done
prompt_s=$(( (${EPOCHREALTIME/[.,]/} - started) / 1000000 ))

sample end
{
    echo "## Menu and prompt memory"
    echo
    echo "$menu_cycles menu openings (Escape to close) in ${menu_s} s, then $prompt_cycles prompts"
    echo "(Set Delay and Set Opacity in turn, opened and cancelled) in ${prompt_s} s; $QL_APP."
    echo
    echo "| sample                   | VmRSS KiB | RssAnon KiB |"
    echo "|--------------------------|----------:|------------:|"
    printf '%s\n' "${samples[@]}"
    echo
    echo "Change from start to end: VmRSS $(( rss[-1] - rss[0] )) KiB," \
         "RssAnon $(( anon[-1] - anon[0] )) KiB."
}
