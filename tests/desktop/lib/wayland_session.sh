# shellcheck shell=bash
#
# What every Wayland desktop harness shares, whichever compositor it runs: the
# sandbox of harness.sh handed to an ordinary test user when the tests run as
# root (compositors refuse root, or should not run as it), a private session
# bus as that user, and the grey values of points read from the compositor's
# screenshots, and the hooks through which a test drives whichever compositor
# runs (desktop_hooks.sh). A compositor's harness sources this file, then:
#
#     QL_WL_COMPOSITOR=NAME              # the hooks call _ql_NAME_start and so on
#     ql_wayland_session_start           # in _ql_NAME_start: sandbox, user, session bus
#     _ql_start NAME COMPOSITOR ...      # as the test user
#     WAYLAND_DISPLAY=$(ql_wait_output 30 _ql_wayland_socket)
#     _QL_GREYS_READER=its_reader        # "OUTPUT X Y"... -> one grey a line

[[ -n ${_QL_WAYLAND_SESSION_LOADED:-} ]] && return 0
_QL_WAYLAND_SESSION_LOADED=1

source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"

: "${QL_TEST_USER:=qltest}"
# The compositor's reader of grey values: called with "OUTPUT X Y" words (output coordinates),
# prints one value 0-255 a line, in order; fails when it cannot read them.
_QL_GREYS_READER=

# The hooks a test drives the desktop by (desktop_hooks.sh); the name under which the harness
# started the compositor's process, for the evidence.
source "$(dirname "${BASH_SOURCE[0]}")/desktop_hooks.sh"
_QL_WL_PROCESS=

# A failed test leaves a screenshot of every output in its logs.
_ql_wl_evidence() {
    [[ -n $QL_WL_COMPOSITOR && -n $QL_SANDBOX && -d $QL_SANDBOX/logs ]] || return 0
    _ql_is_running "$_QL_WL_PROCESS" || return 0
    ql_wl_screenshot "$QL_SANDBOX/logs/outputs.png" 2>/dev/null || true
}
ql_at_exit _ql_wl_evidence

# _ql_as CMD...: run CMD as the desktop's user, in the test's environment.
_ql_as() { "${_QL_RUN_AS[@]}" "$@"; }

# As root, the test user (created when missing) gets the sandbox and runs
# every process of the desktop.
_ql_wayland_user() {
    (( EUID == 0 )) || return 0
    _ql_wayland_make_user
    chown -R "$QL_TEST_USER:" "$QL_SANDBOX" || ql_fail "cannot hand the sandbox over"
    # The parents of the sandbox must let the user in.
    chmod o+x "$(dirname "$QL_SANDBOX")"
    _QL_RUN_AS=(setpriv --reuid="$QL_TEST_USER" --regid="$QL_TEST_USER" --init-groups --)
}

_ql_wayland_make_user() {
    _ql_need setpriv
    id -u "$QL_TEST_USER" >/dev/null 2>&1 && return 0
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
        "$QL_TEST_USER" || ql_fail "cannot create the test user $QL_TEST_USER"
    ql_log "created the test user $QL_TEST_USER"
}

# As root in a tree the test user cannot enter (a clone under /root, say), the test runs again
# from a copy it can enter: the source tree without builds, the installed program and the
# built test tools, in a folder of their own that is removed afterwards. Nothing of the tree's
# permissions is changed.
_ql_wayland_reachable() {
    (( EUID == 0 )) && [[ -z ${_QL_WAYLAND_COPY:-} ]] || return 0
    _ql_wayland_make_user
    local script as=(setpriv --reuid="$QL_TEST_USER" --regid="$QL_TEST_USER" --init-groups --)
    script=$(realpath "$0")
    "${as[@]}" test -r "$script" && "${as[@]}" test -x "$QL_APP" &&
        "${as[@]}" test -r "$QL_HARNESS_DIR/../fixtures/core_lib.sh" && return 0
    [[ $script == "$QL_SOURCE_DIR"/* ]] ||
        ql_fail "the test user $QL_TEST_USER cannot enter $script, outside $QL_SOURCE_DIR"
    local copy tool rc=0
    copy=$(mktemp -d /tmp/ql-copy.XXXXXX) && chmod 755 "$copy" && mkdir "$copy/src" "$copy/tools" ||
        ql_fail "cannot make a copy of the tests for the test user"
    tar -C "$QL_SOURCE_DIR" --exclude=./.git --exclude='./build*' -cf - . | tar -C "$copy/src" -xf - &&
        cp -a "$(dirname "$(dirname "$QL_APP")")" "$copy/prefix" && chmod -R a+rX "$copy" ||
        { rm -rf "$copy"; ql_fail "cannot copy the tests and the program for the test user"; }
    for tool in QL_XPROBE QL_KWIN_FAKE_INPUT; do
        [[ -n ${!tool:-} && -e ${!tool} ]] || continue
        cp -a "${!tool}" "$copy/tools/" && chmod a+rx "$copy/tools/${!tool##*/}" && printf -v "$tool" '%s' "$copy/tools/${!tool##*/}"
    done
    ql_log "the test user cannot enter $QL_SOURCE_DIR: running from a copy in $copy"
    _QL_WAYLAND_COPY=$copy QL_SOURCE_DIR=$copy/src QL_PREFIX=$copy/prefix \
        QL_APP=$copy/prefix/bin/${QL_APP##*/} QL_ARTIFACTS=$QL_ARTIFACTS \
        QL_XPROBE=$QL_XPROBE QL_KWIN_FAKE_INPUT=${QL_KWIN_FAKE_INPUT:-} \
        bash "$copy/src/${script#"$QL_SOURCE_DIR"/}" "$@" || rc=$?
    rm -rf "$copy"
    exit "$rc"
}
_ql_wayland_reachable "$@"

# ql_wayland_own PATH...: files the test made belong to the desktop's user.
ql_wayland_own() {
    (( EUID == 0 )) || return 0
    chown -R "$QL_TEST_USER:" "$@"
}

# ql_wayland_session_start: the sandbox, handed to the test user, and that
# user's session bus; the environment of a Wayland session without X.
ql_wayland_session_start() {
    _ql_need dbus-daemon
    ql_sandbox
    _ql_wayland_user
    # The program and the fixtures are run by the test user: their folders must let it in.
    _ql_as test -x "$QL_APP" ||
        ql_fail "the test user $QL_TEST_USER cannot run $QL_APP (a folder above it lacks o+x)"
    _ql_as test -r "$QL_HARNESS_DIR/../fixtures/core_lib.sh" ||
        ql_fail "the test user $QL_TEST_USER cannot read the test fixtures in $QL_HARNESS_DIR/.."
    export NO_AT_BRIDGE=1 GDK_BACKEND=wayland XDG_SESSION_TYPE=wayland
    unset DISPLAY
    _ql_start_dbus
}

# _ql_wayland_socket: the name of the compositor's socket in the runtime folder.
_ql_wayland_socket() {
    local s
    for s in "$XDG_RUNTIME_DIR"/wayland-[0-9]; do
        [[ -S $s ]] && { printf '%s\n' "${s##*/}"; return 0; }
    done
    return 1
}

# ql_grey_of_rgb R G B: the grey value (ITU-R 601 luma, rounded) of a colour.
ql_grey_of_rgb() { printf '%d\n' $(( ($1 * 299 + $2 * 587 + $3 * 114 + 500) / 1000 )); }

# ql_wayland_greys "OUTPUT X Y"...: the grey value of each point, one a line.
ql_wayland_greys() {
    [[ -n $_QL_GREYS_READER ]] || ql_fail "no screenshot reader: start a compositor first"
    "$_QL_GREYS_READER" "$@"
}

# ql_wayland_covered VALUE TOLERANCE "OUTPUT X Y"...: every point reads VALUE +- TOLERANCE.
ql_wayland_covered() {
    local value=$1 tolerance=$2 greys v count=0; shift 2
    greys=$(ql_wayland_greys "$@") || return 1
    for v in $greys; do
        (( v >= value - tolerance && v <= value + tolerance )) || return 1
        count=$(( count + 1 ))
    done
    # A reader that answered for fewer points than asked proves nothing.
    (( count == $# ))
}
