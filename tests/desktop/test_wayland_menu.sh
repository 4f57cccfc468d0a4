#!/bin/bash
# The tray menu on sway, with waybar as the StatusNotifierItem host, as a new
# user meets it: the program starts with no settings file; its item is
# registered with waybar's watcher; its menu, driven over
# com.canonical.dbusmenu, dims both outputs at once at the default opacity
# (Dim Now: it stays until a key undims; a screenshot of the first is kept as
# first-dim-now.png among the artifacts); the delay and opacity prompts,
# answered from the keyboard, take effect (both outputs dim the new delay after
# the last input, and the next dimming has the new opacity); a pause from the
# menu keeps idle dimming off until Resume Dimming; the item's tooltip follows a
# change of language both ways; Quit, chosen with
# the delay prompt open, ends the program with the settings written.

source "$(dirname "$0")/lib/sway_harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"
source "$(dirname "$0")/fixtures/wayland_lib.sh"

_ql_need waybar gdbus
"$QL_PYTHON" -c 'import dbus' 2>/dev/null || ql_skip "$QL_PYTHON lacks dbus"
SNI_MENU=$(dirname "$0")/fixtures/tray_sni_menu.py

ql_wl_start
ql_sway_waybar

watcher_items() {
    _ql_as timeout 10 gdbus call --session --dest org.kde.StatusNotifierWatcher \
        --object-path /StatusNotifierWatcher --method org.freedesktop.DBus.Properties.Get \
        org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems 2>/dev/null
}
ql_wait_until 20 eval 'watcher_items >/dev/null' || ql_fail "waybar's watcher is not on the bus"

ql_sway_keyboard

[[ ! -e $(core_user_ini) ]] || ql_fail "a settings file exists before the first start"
ql_app_start

# The program's item as the watcher lists it: its bus name.
program_item() {
    local items name owner_pid
    items=$(watcher_items) || return 1
    for name in $(grep -o ':[0-9]*\.[0-9]*' <<<"$items"); do
        owner_pid=$(_ql_as timeout 10 gdbus call --session --dest org.freedesktop.DBus \
            --object-path /org/freedesktop/DBus \
            --method org.freedesktop.DBus.GetConnectionUnixProcessID "$name" 2>/dev/null) || continue
        owner_pid=${owner_pid#*uint32 }
        [[ ${owner_pid%%,*} == "$QL_APP_PID" ]] && { printf '%s\n' "$name"; return 0; }
    done
    return 1
}
ITEM=$(ql_wait_output 20 program_item) || ql_fail "the program's item is not registered: $(watcher_items)"
sni() { _ql_as timeout 10 "$QL_PYTHON" "$SNI_MENU" "$@"; }

greys() { printf 'HEADLESS-1 %s, HEADLESS-2 %s' "$(ql_sway_grey HEADLESS-1 640 400)" "$(ql_sway_grey HEADLESS-2 512 384)"; }
both_at() { ql_sway_grey_near HEADLESS-1 640 400 "$1" 3 && ql_sway_grey_near HEADLESS-2 512 384 "$1" 3; }

# dim_now GREY [SCREENSHOT]: Dim Now darkens both outputs to GREY (255 -
# opacity) and stays: nothing but input ends it (and input in its first 0.4 s
# is taken for the end of the click that chose it); then a key takes it away.
dim_now() {
    sni click "$ITEM" "Dim Now" || ql_fail "the click on Dim Now was refused"
    # Through the fade.
    ql_wait_until $(( WAYLAND_FADE_S + 3 )) both_at "$1" ||
        ql_fail "Dim Now did not dim both outputs to $1: $(greys)"
    if [[ -n ${2-} ]]; then
        # Taken by the desktop's user into the sandbox, then kept by the test.
        mkdir -p "$QL_ARTIFACTS"
        ql_wl_screenshot "$QL_SANDBOX/logs/$2" && mv -f "$QL_SANDBOX/logs/$2" "$QL_ARTIFACTS/$2" ||
            ql_log "no screenshot of Dim Now"
    fi
    if ql_wait_until 0.6 ! both_at "$1"; then ql_fail "Dim Now undimmed by itself: $(greys)"; fi
    ql_wl_key space
    ql_wait_until 1.5 both_at 255 || ql_fail "a key did not undim after Dim Now: $(greys)"
}

# ---- Dim Now, the first thing a new user tries, covers both outputs; a key
# takes it away
dim_now 55 first-dim-now.png

# ---- the prompts: a new value typed over the current one, OK by Return
# answer ROW TITLE VALUE: choose ROW; its prompt, titled TITLE, comes with the
# keyboard focus, takes VALUE and goes. ANSWERED: the time just before the keys.
answer() {
    sni click "$ITEM" "$1" || ql_fail "the click on $1 was refused"
    ql_wait_until 10 ql_sway_focused_is "$2" ||
        ql_fail "no '$2' prompt with the keyboard focus: $(ql_sway_windows)"
    _ql_now; ANSWERED=$_QL_NOW
    ql_sway_type -M ctrl a -m ctrl "$3" -k Return
    ql_wait_until 10 ql_sway_window_gone "$2" || ql_fail "'$2' did not take $3: $(ql_sway_windows)"
}

# The Return that answers is the last input: the new delay counts from it.
answer "Set Delay" "Quietlight - Set Delay" 10
# (As in the idle dimming test: the check runs once a second, plus time for a
# loaded machine; the bound holds for the screenshot begun before it.)
WAYLAND_LAST_INPUT=$ANSWERED
wayland_expect_idle_dimming 10 12.5 "HEADLESS-1 640 400" "HEADLESS-1 640 400" "HEADLESS-2 512 384"
ql_wl_key space
ql_wait_until 1.5 both_at 255 || ql_fail "a key did not undim: $(greys)"

answer "Set Opacity" "Quietlight - Set Opacity" 150
dim_now 105

# ---- pausing from the menu waybar shows: no idle dimming while paused, Dim
# Now still dims; after Resume Dimming the delay counts from the resume
sni click "$ITEM" "Pause until Quietlight Restarts" || ql_fail "the click on the pause was refused"
dim_now 105
# Past the delay after the key that ended Dim Now: the compositor's idle
# notification has come and gone, so only the resume can start the next count.
if ql_wait_until 13 ! both_at 255; then ql_fail "dimmed while paused: $(greys)"; fi
sni click "$ITEM" "Resume Dimming" || ql_fail "the click on Resume Dimming was refused"
_ql_now; WAYLAND_LAST_INPUT=$_QL_NOW WAYLAND_DIMMED=105
wayland_expect_idle_dimming 10 12.5 "HEADLESS-1 640 400" "HEADLESS-1 640 400" "HEADLESS-2 512 384"
ql_wl_key space
ql_wait_until 1.5 both_at 255 || ql_fail "a key did not undim: $(greys)"

# ---- the tooltip waybar reads follows the language, there and back
# tooltip_is TEXT: the item's tooltip reads TEXT.
tooltip_is() { sni item "$ITEM" /StatusNotifierItem | grep -qxF "tooltip $1"; }
switch_language() {
    sni click "$ITEM" "$1" || ql_fail "the click on $1 was refused"
    ql_wait_until 5 tooltip_is "$2" ||
        ql_fail "after $1 the item's tooltip is not '$2': $(sni item "$ITEM" /StatusNotifierItem | head -1)"
}
switch_language "Français" "Quietlight - Clic droit pour les options"
switch_language "English" "Quietlight - Right Click for Options"

# ---- Quit, chosen while the delay prompt is open with a value typed but not accepted: the
# prompt goes as if cancelled and the program ends as always.
sni click "$ITEM" "Set Delay" || ql_fail "the click on Set Delay was refused"
ql_wait_until 10 ql_sway_focused_is "Quietlight - Set Delay" ||
    ql_fail "no delay prompt with the keyboard focus: $(ql_sway_windows)"
ql_sway_type -M ctrl a -m ctrl 20
sni click "$ITEM" "Quit" || ql_fail "the click on Quit was refused"
rc=0; ql_app_wait_exit 5 || rc=$?
(( rc == 0 )) || ql_fail "Quit with the delay prompt open: status $rc (124: still running)"
core_ini_sound "$(core_user_ini)"
core_ini_expect NPrefs/app_ints/0 10 NPrefs/app_ints/1 150
ql_wait_until 3 both_at 255 || ql_fail "the overlay outlived the program: $(greys)"
core_no_toolkit_warnings
