#!/bin/bash
# First start on an account that never ran the program, without even a
# configuration folder: only the tray icon appears (no dialog, no window, no
# overlay), the per-user folder is created, nothing is written before the end,
# and at the end the file holds the built-in values. Arguments are ignored,
# GTK's own options among them.

# shellcheck disable=SC2119  # optional arguments left out on purpose
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"

ql_sandbox
rm -rf -- "$XDG_CONFIG_HOME"
ql_desktop_start --tray --wm

core_start
# Nothing else may turn up: give a late window a few seconds to show.
if ql_wait_until 4 core_foreign_windows >/dev/null; then
    ql_fail "a window appeared at the first start: $(core_foreign_windows)"
fi
ql_assert ! core_overlay_shown
ql_assert ql_window_mapped "$CORE_ICON"
ql_assert test -d "$XDG_CONFIG_HOME/QuietlightProject/Quietlight"
ql_assert test ! -e "$(core_user_ini)"
ql_assert test ! -e "$QL_ETC_XDG/QuietlightProject"

core_stop_with TERM
core_ini_sound "$(core_user_ini)"
core_ini_expect NPrefs/app_ints/0 600 NPrefs/app_ints/1 200 NPrefs/auto_update 0 \
                NPrefs/frame_width 800 NPrefs/custom_colors/9 -8388544
ql_assert test ! -e "$QL_ETC_XDG/QuietlightProject"
core_no_assertions

# ---- GTK's own options are arguments like any other: ignored (a display
# that does not exist, another class name for the windows)
ql_app_start --display=:9999 --name=other --class=Other --sync
CORE_ICON=$(ql_wait_tray_icon 20 quietlight) || ql_fail "no tray icon when started with GTK's options"
core_stop_with TERM
core_no_assertions
