#!/usr/bin/env bash
# Takes the README's pictures of the installed program on a private X server (1024x768, a tray,
# a window manager and a compositor, as the desktop tests run it):
#   docs/tray-menu.png  the tray menu, cropped to the menu and the tray
#   docs/dimmed.png     the whole screen dimmed by "Dim Now", a window under the overlay
# Usage: tools/screenshots.sh [PREFIX]   (install prefix; default build/stage, where the desktop
# tests install the program)
root=$(cd "$(dirname "$0")/.." && pwd)
export QL_PREFIX=${1:-${QL_PREFIX:-$root/build/stage}}
QL_TEST_NAME=screenshots
source "$root/tests/desktop/lib/harness.sh"
source "$root/tests/desktop/fixtures/tray_lib.sh"

docs=$root/docs
mkdir -p "$docs"
shot=$QL_SANDBOX/screen.png

ql_desktop_start --tray --wm --compositor
ql_spawn window xmessage -center -title Notes \
    "The screen dims after the idle delay and comes back at the first input."
ql_wait_window 10 '^Notes$' --visible >/dev/null || ql_fail "no window to show under the overlay"
tray_start

# The menu, once drawn (its rows read the same twice), from its left edge to the screen's right
# edge, so that the tray icon shows above it.
tray_open_menu
tray_menu_rows >/dev/null
read -r mx my _ mh < <(ql_window_geometry "$TRAY_MENU")
ql_screenshot "$shot"
x0=$(( mx > 12 ? mx - 12 : 0 ))
"$QL_CONVERT" "$shot" -crop "$(( QL_SCREEN_W - x0 ))x$(( my + mh + 12 ))+$x0+0" +repage \
    "$docs/tray-menu.png"
ql_menu_select "$TRAY_DIM_NOW" || ql_fail "Dim Now could not be chosen"

# Dimmed: wait until the compositor has blended the overlay (the white desktop reads 255 - 200).
ql_wait_until 10 tray_overlay_mapped || ql_fail "the screen was not dimmed"
ql_wait_until 10 ql_pixel_near 20 $(( QL_SCREEN_H - 20 )) 55 4 || ql_fail "the overlay is not blended"
ql_screenshot "$docs/dimmed.png"
ql_log "wrote $docs/tray-menu.png and $docs/dimmed.png"
