#!/bin/bash
# The per-user file at the end of a session. SIGTERM, SIGHUP and SIGINT each
# end the program promptly and write all 50 entries: out-of-range values
# corrected, the user's other values carried unchanged, values found only in
# the all-users file left to it (not copied), the all-users file never written. SIGKILL
# writes nothing. A signal still ends the program while a prompt is open.
# A damaged per-user file (unusable numbers, bytes that are not UTF-8,
# duplicated keys and groups, a stray line, a cut last line) starts without a
# word, the valid values in it still apply, and it is rewritten sound.

source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"

ql_desktop_start --tray --wm
user=$(core_user_ini) global=$(core_global_ini)

write_user() {
    core_write "$user" '[NPrefs]' 'frame_width=1234' 'auto_update=0' \
        '[NPrefs/recent_files]' '3=/some path/with blanks' \
        '[NPrefs/app_ints]' '0=5000' '1=99'
}
core_write "$global" '[NPrefs]' 'frame_width=555' 'frame_height=777' 'systeme_unites=2'
global_stamp=$(core_stamp "$global")

expect_written() {
    core_ini_sound "$user"
    core_ini_expect NPrefs/app_ints/0 600 NPrefs/app_ints/1 200 \
        NPrefs/frame_width 1234 'NPrefs/recent_files/3' '/some path/with blanks' \
        NPrefs/auto_update 0
    core_ini_absent NPrefs/frame_height NPrefs/systeme_unites
    [[ $(core_stamp "$global") == "$global_stamp" ]] || ql_fail "the all-users file was written"
}

# ---- each ending signal writes the file
for sig in TERM HUP INT; do
    ql_log "---- SIG$sig"
    write_user
    core_start
    core_stop_with "$sig"
    expect_written
done

# ---- SIGKILL writes nothing
write_user
before=$(core_stamp "$user")
cp -- "$user" "$TMPDIR/user.before"
core_start
kill -KILL "$QL_APP_PID"
ql_app_wait_exit 5 || true
cmp -- "$TMPDIR/user.before" "$user" || ql_fail "the per-user file changed after SIGKILL"
[[ $(core_stamp "$user") == "$before" ]] || ql_fail "the per-user file was rewritten after SIGKILL"

# ---- a signal while the delay prompt is open (second row of the tray menu)
write_user
core_start
ql_open_tray_menu "$CORE_ICON" >/dev/null || ql_fail "the tray menu did not open"
ql_menu_select 2 || ql_fail "the tray menu did not close"
ql_wait_window 10 '^Quietlight - Set Delay$' --visible >/dev/null || ql_fail "no delay prompt"
core_stop_with TERM
expect_written
core_no_assertions

# ---- a damaged file: usable values apply (the 10 s delay: it dims), the rest
# falls back to defaults, and what is written back is sound.
printf '%b' \
    '[NPrefs]\n' \
    'frame_x=abc\n' 'frame_y=\n' 'frame_width=99999999999\n' 'frame_height=-99999999999\n' \
    'systeme_unites=12abc\n' 'lang_affichage=\xff\xfe\x80\n' \
    'confirm_close=0\n' 'confirm_close=1\n' 'decimal_separator=\n' \
    'garbage line without equals\n' \
    '[NPrefs/recent_files]\n' '0=/home/me/caf\xe9.txt\n' '1=/home/me/\xc3\xa9t\xc3\xa9 \xe2\x82\xac.txt\n' \
    '[NPrefs/custom_colors]\n' '0=99999999999999999999\n' \
    '[NPrefs]\n' 'objets_serie=1\n' \
    '[NPrefs/app_ints]\n' '0=10\n' '1=abc\n' '1=\n' \
    '[NPrefs/app_stri' >"$user"
core_start
core_input move 500 500
if ql_wait_until 3 core_foreign_windows >/dev/null; then
    ql_fail "a window appeared with a damaged file: $(core_foreign_windows)"
fi
core_expect_shown 10 12.5
core_stop_with TERM
core_ini_sound "$user"
core_ini_expect NPrefs/app_ints/0 10 NPrefs/app_ints/1 200 NPrefs/frame_x -1 NPrefs/frame_y -1 \
    NPrefs/frame_width 800 NPrefs/frame_height 600 NPrefs/systeme_unites 1 \
    NPrefs/decimal_separator , NPrefs/objets_serie 1 NPrefs/custom_colors/0 -4144960 \
    NPrefs/recent_files/1 '/home/me/été €.txt'

# A file cut in the middle of an entry.
printf '%s' $'[NPrefs]\nframe_width=1234\n[NPrefs/app_ints]\n1=150\n0=3' >"$user"
core_start
if ql_wait_until 2 core_foreign_windows >/dev/null; then
    ql_fail "a window appeared with a cut file: $(core_foreign_windows)"
fi
core_stop_with TERM
core_ini_sound "$user"
core_ini_expect NPrefs/frame_width 1234 NPrefs/app_ints/1 150 NPrefs/app_ints/0 600
core_no_assertions "$QL_APP_ERR"
