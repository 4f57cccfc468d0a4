#!/bin/bash
# KWin (headless, two outputs), whose idle notifications come through ext-idle-notify-v1,
# beside the scenario every Wayland desktop runs (wayland_idle.sh): from a first start (no
# settings file of the user's; an all-users file gives the delay), with no tray host yet the
# program names no tray (there is no X11 tray on Wayland) without a toolkit warning, and takes
# the host that comes later; Dim Now (from the menu) covers both outputs and stays until input;
# a key through the compositor takes that overlay away at once, and with a 10 s delay both
# outputs turn black at the default opacity 10 to 12.5 s after it.

source "$(dirname "$0")/lib/kwin_harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"
source "$(dirname "$0")/fixtures/wayland_lib.sh"

"$QL_PYTHON" -c 'import dbus' 2>/dev/null || ql_skip "$QL_PYTHON lacks dbus"
FIXTURES=$QL_HARNESS_DIR/../fixtures  # absolute: helpers run from $HOME

# Seconds after the last input: the idle notification comes at the delay itself; the upper bound
# allows 2.5 s for a loaded machine (KWin renders on the processor) and
# the screenshots' own time.
DIM_LOW=10 DIM_HIGH=12.5 UNDIM_HIGH=1.5

ql_wl_start
# A first start: no settings file of the user's; an all-users file gives only
# the delay, so the opacity is the default one.
core_write "$(core_global_ini)" '[NPrefs/app_ints]' '0=10'
[[ ! -e $(core_user_ini) ]] || ql_fail "a settings file exists before the first start"
ql_app_start

# A stand-in tray host (StatusNotifierWatcher) comes once the program has
# settled for no tray: a Wayland display has no X11 tray.
ql_wait_until 15 grep -q '^Quietlight tray: none ' "$QL_APP_ERR" ||
    ql_fail "no line naming the tray: $(cat "$QL_APP_ERR")"
ql_spawn watcher "$QL_PYTHON" "$FIXTURES/tray_sni_watcher.py"
WATCHER_OUT=$QL_SANDBOX/logs/watcher.out
ql_wait_until 15 grep -qx ready "$WATCHER_OUT" || ql_fail "the stand-in watcher did not start"
registered_item() { awk '$1 == "registered" && $3 == "/StatusNotifierItem" { print $2; exit }' "$WATCHER_OUT" | grep .; }
ITEM=$(ql_wait_output 15 registered_item) || ql_fail "the item did not move to the tray host that came"

# Points of each output: the middle and the corners.
PROBE="Virtual-0 512 384"
ALL=("$PROBE" "Virtual-0 3 3" "Virtual-0 1020 764" "Virtual-1 512 384" "Virtual-1 3 3" "Virtual-1 1020 764")
LIT=("$PROBE" "Virtual-1 512 384")
all_dimmed() { ql_wayland_covered "$WAYLAND_DIMMED" 3 "${ALL[@]}"; }
expect_idle_dimming() { wayland_expect_idle_dimming "$DIM_LOW" "$DIM_HIGH" "$PROBE" "${ALL[@]}"; }
expect_undimmed() {
    ql_wait_until "$UNDIM_HIGH" ql_wayland_covered "$WAYLAND_LIT" 3 "${LIT[@]}" ||
        ql_fail "$1 did not undim: $(wayland_greys "${LIT[@]}")"
}

# ---- Dim Now covers both outputs at once and stays until input (its wake-up
# is a second, short notification)
_ql_as timeout 10 "$QL_PYTHON" "$FIXTURES/tray_sni_menu.py" click "$ITEM" "Dim Now" ||
    ql_fail "the click on Dim Now was refused"
ql_wait_until $(( WAYLAND_FADE_S + 3 )) all_dimmed ||
    ql_fail "Dim Now did not dim both outputs: $(wayland_greys "${ALL[@]}")"
if ql_wait_until 0.6 ! all_dimmed; then ql_fail "Dim Now undimmed by itself"; fi

# ---- a key press undims at once; the full delay runs again from it
wayland_input ql_wl_key space
expect_undimmed "a key"
expect_idle_dimming

core_stop_with TERM
core_no_assertions
core_no_toolkit_warnings
