#!/bin/bash
# "Start Automatically": choosing it writes or removes the autostart entry,
# and the check mark shows whether the entry exists, whoever made or removed
# it. The entry is valid and runs exactly the program's own resolved path,
# blanks and dollar signs included, and non-ASCII letters under LANG=C. A
# path the desktop cannot start a program from (a '%' sign, a byte that is not
# UTF-8) gives an error message, no entry and no check mark. An autostart
# folder that cannot be made gives an error message and changes nothing.

source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/tray_lib.sh"

"$QL_PYTHON" -c 'import Xlib, gi' 2>/dev/null || ql_skip "$QL_PYTHON lacks Xlib or gi"
_ql_need desktop-file-validate

entry_mark() {
    local kinds
    tray_open_menu
    kinds=$(tray_menu_kinds)
    tray_close_menus
    read -ra kinds <<<"$kinds"
    printf '%s\n' "${kinds[TRAY_AUTOSTART - 1]}"
}

expect_mark() {
    local got
    got=$(entry_mark)
    [[ $got == "$1" ]] || ql_fail "Start Automatically shows $got, expected $1"
}

# expect_entry_runs PROGRAM: the entry is valid and runs PROGRAM alone.
expect_entry_runs() {
    local out
    ql_wait_until 5 test -s "$entry" || ql_fail "no autostart entry"
    out=$(desktop-file-validate "$entry" 2>&1) || ql_fail "desktop-file-validate: $out"
    out=$("$QL_PYTHON" "$TRAY_FIXTURES/tray_entry_exec.py" "$entry" "$1" 2>&1) ||
        ql_fail "$out ($(grep '^Exec=' "$entry"))"
}

ql_desktop_start --tray --wm
folder=$XDG_CONFIG_HOME/autostart
entry=$folder/Quietlight.desktop

# ---- on and off, the folder made when missing
tray_start
ql_assert test ! -e "$folder"
expect_mark unchecked
tray_choose "$TRAY_AUTOSTART"
expect_entry_runs "$(readlink -f "$QL_APP")"
expect_mark checked
[[ $(stat -c %a "$folder") == 700 ]] || ql_fail "the autostart folder is $(stat -c %a "$folder"), not 700"
tray_choose "$TRAY_AUTOSTART"
ql_wait_until 5 test ! -e "$entry" || ql_fail "the entry is still there"
expect_mark unchecked

# ---- another program's doing shows at the next opening; an entry there,
# whatever it holds, is removed by the item
touch "$entry"
expect_mark checked
tray_choose "$TRAY_AUTOSTART"
ql_wait_until 5 test ! -e "$entry" || ql_fail "the item did not remove an entry it did not write"
expect_mark unchecked
tray_term

# ---- started through a link to a copy in a folder whose name needs quoting
# and escaping: the entry runs the copy itself
odd="$QL_SANDBOX/my \$dir"
mkdir -p "$odd" "$QL_SANDBOX/links"
cp "$QL_APP" "$odd/quietlight"
ln -s "$odd/quietlight" "$QL_SANDBOX/links/quietlight"
QL_APP=$QL_SANDBOX/links/quietlight tray_start
tray_choose "$TRAY_AUTOSTART"
expect_entry_runs "$odd/quietlight"
expect_mark checked
rm "$entry"
tray_term

# expect_refused: the error message comes and is dismissed; no entry, no mark.
expect_refused() {
    local box
    box=$(tray_dialog "Quietlight Error") || ql_fail "no error message"
    xdotool key Return
    ql_wait_until 10 tray_gone "$box" || ql_fail "the error message did not close"
    ql_assert ql_app_running
    ql_assert test ! -e "$entry"
    expect_mark unchecked
}

# run_copy_from DIR: a copy of the program in DIR, started from there.
run_copy_from() {
    mkdir -p "$1"
    cp "$QL_APP" "$1/quietlight"
    QL_APP=$1/quietlight tray_start
}

# ---- non-ASCII letters in the path, under LANG=C: written as the system
# spells the path, not converted through the locale
export LANG=C
run_copy_from "$QL_SANDBOX/b"$'\xc3\xaf'"n"
tray_choose "$TRAY_AUTOSTART"
expect_entry_runs "$QL_SANDBOX/b"$'\xc3\xaf'"n/quietlight"
expect_mark checked
rm "$entry"
tray_term
export LANG=C.UTF-8

# ---- paths the desktop cannot start a program from
for dir in "$QL_SANDBOX/100% sure" "$QL_SANDBOX/b"$'\xef'"n"; do
    run_copy_from "$dir"
    tray_choose "$TRAY_AUTOSTART"
    expect_refused
    tray_term
done

# ---- "autostart" is a file, so the folder cannot be made: an error message,
# no entry, the file untouched, the program still running
rmdir "$folder"
printf 'not a folder\n' >"$folder"
tray_start
tray_choose "$TRAY_AUTOSTART"
box=$(tray_dialog "Quietlight Error") || ql_fail "no error message"
xdotool key Return
ql_wait_until 10 tray_gone "$box" || ql_fail "the error message did not close"
ql_assert ql_app_running
ql_assert test "$(cat "$folder")" = "not a folder"
expect_mark unchecked
tray_term
