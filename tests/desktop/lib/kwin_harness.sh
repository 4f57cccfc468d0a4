# shellcheck shell=bash
#
# Wayland desktop harness on KWin: the installed program on a headless
# kwin_wayland (virtual backend, two outputs, no XWayland, no Plasma shell)
# on a private D-Bus session bus, as the test user of wayland_session.sh.
# KWin paints no wallpaper of its own: a layer-shell client paints every
# output white. Screenshots come over KWin's org.kde.KWin.ScreenShot2, input
# through its fake-input protocol.
#
#     source "$(dirname "$0")/lib/kwin_harness.sh"
#     ql_wl_start
#     ql_app_start
#     ql_wait_until 15 ql_wayland_covered 55 3 "Virtual-0 512 384" || ql_fail ...
#
# Outputs (KWin's virtual backend lays them out side by side):
# Virtual-0 1024x768 at 0,0 and Virtual-1 1024x768 at 1024,0.
#
# Environment read, beside harness.sh's:
#   QL_KWIN_FAKE_INPUT  the kwin_fake_input helper (built from
#                       tools/kwin_fake_input.c when missing)

QL_TEST_NAME=${QL_TEST_NAME:-$(basename "${BASH_SOURCE[1]:-$0}" .sh)}
source "$(dirname "${BASH_SOURCE[0]}")/wayland_session.sh"

: "${QL_KWIN_FAKE_INPUT:=}"
QL_KWIN_OUTPUT_SIZE=(1024 768)
QL_KWIN_OUTPUTS=("Virtual-0 1024 768 0 0" "Virtual-1 1024 768 1024 0")
QL_KWIN_GREY=$QL_HARNESS_DIR/../fixtures/kwin_grey.py
QL_WL_COMPOSITOR=kwin _QL_WL_PROCESS=kwin

# The helper runs as the test user: outside the sandbox, its folders must let that user in.
_ql_kwin_find_fake_input() {
    if [[ -n $QL_KWIN_FAKE_INPUT ]] && _ql_as test -x "$QL_KWIN_FAKE_INPUT"; then return 0; fi
    [[ -n $QL_KWIN_FAKE_INPUT ]] &&
        ql_log "QL_KWIN_FAKE_INPUT=$QL_KWIN_FAKE_INPUT is not executable by the test user; building it"
    _ql_need wayland-scanner cc
    local xml=/usr/share/plasma-wayland-protocols/fake-input.xml dir=$QL_SANDBOX/desktop/fake-input
    [[ -r $xml ]] || ql_skip "$xml is missing (plasma-wayland-protocols)"
    mkdir -p "$dir"
    wayland-scanner client-header "$xml" "$dir/fake-input-client-protocol.h" &&
        wayland-scanner private-code "$xml" "$dir/fake-input-protocol.c" &&
        cc -O2 -I"$dir" -o "$dir/kwin_fake_input" "$QL_HARNESS_DIR/../tools/kwin_fake_input.c" \
            "$dir/fake-input-protocol.c" -lwayland-client 2>"$QL_SANDBOX/logs/kwin_fake_input-build.err" ||
        ql_skip "cannot build kwin_fake_input (see $QL_SANDBOX/logs/kwin_fake_input-build.err)"
    ql_wayland_own "$dir"
    QL_KWIN_FAKE_INPUT=$dir/kwin_fake_input
}

# _ql_kwin_greys "OUTPUT X Y"...: the harness's reader of grey values, every
# point from one process.
_ql_kwin_greys() {
    local p name x y geometry w h ox oy points=()
    for p in "$@"; do
        read -r name x y <<<"$p"
        geometry=$(ql_output_geometry "$name" "${QL_KWIN_OUTPUTS[@]}") || return 1
        read -r w h ox oy <<<"$geometry"
        points+=("$(( ox + x )),$(( oy + y ))")
    done
    _ql_as timeout 15 "$QL_PYTHON" "$QL_KWIN_GREY" "${points[@]}" 2>>"$QL_SANDBOX/logs/kwin_grey.err"
}

# ql_kwin_grey OUTPUT X Y: grey value 0-255 at X,Y of OUTPUT (output coordinates).
ql_kwin_grey() { _ql_kwin_greys "$1 $2 $3"; }

# ql_wl_screenshot FILE: every output, as PNG.
_ql_kwin_screenshot() { _ql_as timeout 20 "$QL_PYTHON" "$QL_KWIN_GREY" --png "$1"; }

# ql_wl_sampler MS POINT...: captures of the points' bounding box, from one process.
_ql_kwin_sampler() {
    local ms=$1 xy; shift
    mapfile -t xy < <(ql_layout_points QL_KWIN_OUTPUTS "$@")
    # shellcheck disable=SC2034  # for the tests
    QL_WL_SAMPLER=("$QL_PYTHON" "$QL_KWIN_GREY" --sample "$ms" "${xy[@]/ /,}")
}

# ql_wl_key NAME: one key press and release, by its Linux input code.
_ql_kwin_key() {
    local codes
    codes=$(ql_wl_keycode "$1") || return 1
    _ql_as timeout 10 "$QL_KWIN_FAKE_INPUT" key "${codes#* }"
}

# ql_wl_motion: the pointer moves a few pixels (user activity).
_ql_kwin_motion() { _ql_as timeout 10 "$QL_KWIN_FAKE_INPUT" motion 7 7; }

# ql_kwin_outputs: "NAME WIDTH HEIGHT X Y" of each output, as KWin reports them.
ql_kwin_outputs() {
    _ql_as timeout 10 gdbus call --session --dest org.kde.KWin --object-path /KWin \
        --method org.kde.KWin.supportInformation |
        "$QL_PYTHON" -c 'import re,sys
text = sys.stdin.read().replace("\\n", "\n")
for name, x, y, w, h in re.findall(r"Name: (\S+)\nEnabled: 1\nGeometry: (-?\d+),(-?\d+),(\d+)x(\d+)", text):
    print(name, w, h, x, y)'
}

_ql_kwin_screenshots_answer() {
    _ql_as timeout 15 "$QL_PYTHON" "$QL_KWIN_GREY" 1,1 >/dev/null 2>&1
}

# ql_wl_start: the user's session bus, headless KWin with two outputs and
# a white wallpaper; returns once every output reads white.
_ql_kwin_start() {
    _ql_need kwin_wayland gdbus
    "$QL_PYTHON" -c 'import gi; gi.require_version("Gtk", "3.0"); gi.require_version("GtkLayerShell", "0.1")' \
        2>/dev/null || ql_skip "$QL_PYTHON lacks gi with Gtk 3 and GtkLayerShell"
    ql_wayland_session_start
    _ql_kwin_find_fake_input
    _QL_GREYS_READER=_ql_kwin_greys
    # The installed kwin_wayland carries a file capability (to raise its own limits) that an
    # ordinary user cannot take up here; a copy carries none.
    local kwin=$QL_SANDBOX/desktop/kwin_wayland
    cp /usr/bin/kwin_wayland "$kwin" || ql_fail "cannot copy kwin_wayland"
    ql_wayland_own "$kwin"
    # Its own configuration folders, so that nothing of a user's Plasma reaches it; the
    # permission checks are off because the test's clients are no installed KDE programs.
    _ql_start_component kwin env QT_QPA_PLATFORM=offscreen KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 \
        KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 "$kwin" --virtual --output-count 2 \
        --width "${QL_KWIN_OUTPUT_SIZE[0]}" --height "${QL_KWIN_OUTPUT_SIZE[1]}" \
        --no-lockscreen --no-global-shortcuts --no-kactivities
    local sock
    sock=$(ql_wait_output 30 _ql_wayland_socket) || ql_fail "KWin did not open its Wayland socket"
    export WAYLAND_DISPLAY=$sock
    ql_wait_until 30 _ql_kwin_screenshots_answer || ql_fail "KWin's screenshots do not answer"
    local outputs
    outputs=$(ql_kwin_outputs) || ql_fail "KWin does not describe its outputs"
    [[ $outputs == "$(printf '%s\n' "${QL_KWIN_OUTPUTS[@]}")" ]] ||
        ql_fail "KWin's outputs are not laid out as the harness expects: $outputs"
    ql_spawn wallpaper "$QL_PYTHON" "$QL_HARNESS_DIR/../fixtures/wayland_white_background.py"
    local o name w h x y
    for o in "${QL_KWIN_OUTPUTS[@]}"; do
        read -r name w h x y <<<"$o"
        ql_wait_until 20 ql_wayland_covered 255 2 "$name $(( w / 2 )) $(( h / 2 ))" ||
            ql_fail "output $name is not white"
    done
    ql_log "KWin ready on $WAYLAND_DISPLAY"
}
