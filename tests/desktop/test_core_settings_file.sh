#!/bin/bash
# The per-user settings file where things go wrong.
# - A file that cannot be read (no read permission, a folder at its name, far
#   over 1 MiB) is not read, one line on stderr says why, and it is never
#   written: neither after a change from the menu nor at the end.
# - A folder the program may not write to: a change from the menu is reported,
#   and a session end (SIGTERM, even with that report open) still ends at once
#   with status 0, the reason on stderr, the old file intact and no temporary
#   file left.
# - A change from the menu is on disk at once: SIGKILL right after keeps it.
# - A settings file that is a symbolic link stays one; its target is replaced.
# - A session end while the program is still opening the display ends it with
#   status 0, nothing read and nothing written.
# Permission checks must be met as an ordinary user meets them: as root, the
# program runs without the two capabilities that override file modes.

source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"
source "$(dirname "$0")/fixtures/tray_lib.sh"

command -v setpriv >/dev/null || ql_skip "setpriv is not installed"
if (( EUID == 0 )) && ! setpriv --bounding-set -dac_override,-dac_read_search -- true 2>/dev/null; then
    ql_skip "root cannot give up its file-mode override here (setpriv needs CAP_SETPCAP)"
fi

ql_desktop_start --tray --wm
user=$(core_user_ini)
folder=${user%/*}

# The program as an ordinary user meets file permissions.
as_user=$QL_SANDBOX/quietlight-as-user
cat >"$as_user" <<EOF
#!/bin/sh
if [ "\$(id -u)" = 0 ]; then
    exec setpriv --bounding-set -dac_override,-dac_read_search -- "$QL_APP" "\$@"
fi
exec "$QL_APP" "\$@"
EOF
chmod +x "$as_user"

valid_file() {
    core_write "$user" '[NPrefs]' 'frame_width=1234' '[NPrefs/app_ints]' '0=30' '1=150'
}

# full_stamp PATH: what a write would change (type, mode, inode, size, time,
# content), without following a link.
full_stamp() {
    local content=
    [[ -f $1 && ! -L $1 ]] && content=$(sha256sum <"$1" 2>/dev/null || echo unreadable)
    printf '%s %s\n' "$(stat -c '%F %a %i %s %.9Y' -- "$1")" "$content"
}

# folder_names DIR: the names in DIR, one line.
folder_names() { (cd "$1" && shopt -s nullglob dotglob && echo *); }

# set_delay SECONDS: through the tray menu's prompt.
set_delay() {
    tray_choose "$TRAY_SET_DELAY"
    local prompt
    prompt=$(tray_dialog "Quietlight - Set Delay") || ql_fail "no delay prompt"
    xdotool key --delay 40 ctrl+a
    tray_type "$1"
    xdotool key Return
    ql_wait_until 10 tray_gone "$prompt" || ql_fail "the delay $1 was not accepted"
}

# term_expect_0: SIGTERM; the program ends by itself with status 0.
term_expect_0() {
    local rc=0
    kill -TERM "$QL_APP_PID"
    ql_app_wait_exit 10 || rc=$?
    (( rc != 124 )) || ql_fail "still running 10 s after SIGTERM"
    (( rc == 0 )) || ql_fail "SIGTERM: status $rc"
}

stderr_says() { grep -q -F -- "$1" "$QL_APP_ERR"; }

# ---- files that cannot be read
for case in "no read permission" "a folder at its name" "over 1 MiB"; do
    ql_log "---- $case"
    rm -rf -- "$folder"
    valid_file
    case $case in
        "no read permission") chmod 000 "$user" ;;
        "a folder at its name") rm -f -- "$user"; mkdir -p "$user/inside" ;;
        "over 1 MiB") head -c 2000000 /dev/zero | tr '\0' '#' >>"$user"; echo >>"$user" ;;
    esac
    before=$(full_stamp "$user") names=$(folder_names "$folder")
    QL_APP=$as_user tray_start
    stderr_says "$user" || ql_fail "$case: nothing on stderr names the file: $(cat "$QL_APP_ERR")"
    (( $(grep -c -F -- "$user" "$QL_APP_ERR") == 1 )) || ql_fail "$case: more than one line: $(cat "$QL_APP_ERR")"
    if [[ $case == "no read permission" ]]; then
        set_delay 45
        if ql_wait_until 2 ql_find_window 'Error' --visible >/dev/null; then
            ql_fail "$case: a change from the menu brought a message"
        fi
    fi
    term_expect_0
    [[ $(full_stamp "$user") == "$before" ]] || ql_fail "$case: the file was changed: $before -> $(full_stamp "$user")"
    [[ $(folder_names "$folder") == "$names" ]] || ql_fail "$case: left in the folder: $(folder_names "$folder")"
done

# ---- a folder the program may not write to
ql_log "---- read-only settings folder"
rm -rf -- "$folder"
valid_file
chmod 555 "$folder"
ql_at_exit chmod 755 "$folder"
before=$(full_stamp "$user")
QL_APP=$as_user tray_start
set_delay 45
# The toolkit reports the failed write of a change from the menu.
ql_wait_window 10 'Error' --visible >/dev/null || ql_fail "a failed write after a change went unreported"
term_expect_0
stderr_says "$user" || ql_fail "the failed write at the end is not on stderr: $(cat "$QL_APP_ERR")"
[[ $(full_stamp "$user") == "$before" ]] || ql_fail "the file changed in a read-only folder"
[[ $(folder_names "$folder") == Quietlight.ini ]] || ql_fail "left in the folder: $(folder_names "$folder")"
chmod 755 "$folder"

# ---- a change from the menu is on disk at once
ql_log "---- SIGKILL after a change"
rm -rf -- "$folder"
valid_file
tray_start
set_delay 45
delay_on_disk() { [[ $(tray_ini_value NPrefs/app_ints 0) == "$1" ]]; }
ql_wait_until 10 delay_on_disk 45 ||
    ql_fail "the new delay is not on disk after the prompt closed"
kill -KILL "$QL_APP_PID"
ql_app_wait_exit 10 || true
core_ini_sound "$user"
core_ini_expect NPrefs/app_ints/0 45 NPrefs/app_ints/1 150 NPrefs/frame_width 1234

# ---- a settings file that is a symbolic link
ql_log "---- symbolic link"
rm -rf -- "$folder"
dotfiles=$HOME/dotfiles
mkdir -p "$dotfiles" "$folder"
core_write "$dotfiles/Quietlight.ini" '[NPrefs/app_ints]' '0=30'
ln -s ../../../dotfiles/Quietlight.ini "$user"
tray_start
term_expect_0
[[ -L $user && $(readlink "$user") == ../../../dotfiles/Quietlight.ini ]] ||
    ql_fail "the link was replaced: $(ls -l "$user")"
core_ini_sound "$dotfiles/Quietlight.ini"
core_ini_expect NPrefs/app_ints/0 30
[[ $(folder_names "$dotfiles") == Quietlight.ini ]] || ql_fail "left beside the target: $(folder_names "$dotfiles")"
[[ $(folder_names "$folder") == Quietlight.ini ]] || ql_fail "left beside the link: $(folder_names "$folder")"

# ---- a session end while the program opens the display
# The X server is held still, so the program is caught inside the toolkit's
# start-up for sure; the signal comes once the program says it catches it.
ql_log "---- SIGTERM while starting"
rm -rf -- "$folder"
valid_file
before=$(full_stamp "$user")
xvfb=$(ql_desktop_pids | awk '$1 == "xvfb" { print $2; exit }')
[[ -n $xvfb ]] || ql_fail "no Xvfb pid"
catches_term() {
    local key value
    while read -r key value; do
        [[ $key == SigCgt: ]] && (( (16#$value >> 14) & 1 )) && return 0
    done <"/proc/$1/status"
    return 1
}
kill -STOP "$xvfb"
ql_at_exit kill -CONT "$xvfb"
ql_app_start
ql_wait_until 10 catches_term "$QL_APP_PID" || ql_log "the program does not catch SIGTERM while starting"
kill -TERM "$QL_APP_PID"
kill -CONT "$xvfb"
rc=0
ql_app_wait_exit 10 || rc=$?
(( rc == 0 )) || ql_fail "SIGTERM while starting: status $rc"
[[ $(full_stamp "$user") == "$before" ]] || ql_fail "SIGTERM while starting: the file was written"
core_no_assertions "$QL_APP_ERR"
