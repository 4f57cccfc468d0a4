# shellcheck shell=bash
#
# Desktop test harness: runs the installed program on a private X server
# (Xvfb), optionally with a tray host (trayer), a window manager (openbox)
# and a compositor (xcompmgr), on a private D-Bus session bus, with HOME and
# the XDG folders inside a throw-away sandbox.
#
# A test is a bash script that sources this file:
#
#     source "$(dirname "$0")/lib/harness.sh"
#     ql_desktop_start --tray --wm --compositor
#     ql_app_start
#     icon=$(ql_wait_tray_icon 15 quietlight) || ql_fail "no tray icon"
#     menu=$(ql_open_tray_menu "$icon") || ql_fail "no menu"
#     ql_menu_select 2
#     ...
#
# Sourcing turns on `set -eE -o pipefail`, so an unchecked failing command
# fails the test. Exit 0 passes, 77 skips (ql_skip), anything else fails.
# On failure the EXIT trap saves a screenshot, the window stack and every
# log to $QL_ARTIFACTS and keeps the sandbox; in every case it stops all
# processes the harness started, by pid.
#
# Every wait has a bound; times are in seconds and may be fractional. The
# arguments of a polled command are expanded once, before the first try: poll
# a function when a value must be read again on every try.
#
# Environment read:
#   QL_PREFIX     install prefix of the program (default /usr/local)
#   QL_APP        program to run (default $QL_PREFIX/bin/quietlight)
#   QL_XPROBE     the xprobe helper (built from tools/xprobe.c when missing)
#   QL_ARTIFACTS  where a failing test leaves its evidence
#                 (default <source>/build/desktop-artifacts/<test name>)
#   QL_SCREEN     Xvfb screen, default 1024x768x24 (with --monitors: the
#                 screen the monitors are laid out in)
#   QL_XVFB_ARGS  more Xvfb arguments, split on blanks (e.g. -extension NAME)
#   QL_PYTHON     python with gi and Xlib, default /usr/bin/python3
#   QL_KEEP       set to 1 to keep the sandbox of a passing test too

[[ -n ${_QL_HARNESS_LOADED:-} ]] && return 0
_QL_HARNESS_LOADED=1

set -eE -o pipefail

QL_HARNESS_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
: "${QL_SOURCE_DIR:=$(cd "$QL_HARNESS_DIR/../../.." && pwd)}"
QL_TEST_NAME=${QL_TEST_NAME:-$(basename "${BASH_SOURCE[1]:-$0}" .sh)}
: "${QL_PREFIX:=/usr/local}"
: "${QL_APP:=$QL_PREFIX/bin/quietlight}"
: "${QL_ARTIFACTS:=$QL_SOURCE_DIR/build/desktop-artifacts/$QL_TEST_NAME}"
: "${QL_SCREEN:=1024x768x24}"
: "${QL_PYTHON:=/usr/bin/python3}"
: "${QL_XPROBE:=}"
QL_SCREEN_W=${QL_SCREEN%%x*}
QL_SCREEN_H=${QL_SCREEN#*x}
QL_SCREEN_H=${QL_SCREEN_H%%x*}

# One file per concern, in the order they build on each other.
source "$QL_HARNESS_DIR/processes.sh"
source "$QL_HARNESS_DIR/x_desktop.sh"
source "$QL_HARNESS_DIR/program.sh"
source "$QL_HARNESS_DIR/probes.sh"

trap '_ql_on_err $? "$BASH_COMMAND" $LINENO' ERR
trap _ql_on_exit EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
