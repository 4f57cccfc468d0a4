#!/bin/bash
# The installer QuietlightSetup.run, run as a person runs it and as the update runs it (no
# terminal, no arguments), made from the installed tree of this build. A version goes into a
# folder of its own behind one link; settings are never touched; nothing older or the same
# replaces what is installed; every failure leaves the installed version whole and says why.

source "$(dirname "$0")/lib/harness.sh"

ql_sandbox
unset DISPLAY    # nothing is started here: these runs end at the install
MAKE=$QL_SOURCE_DIR/tools/installer/make-installer.sh
WORK=$QL_SANDBOX/installers
export XZ_OPT=-1   # quick to make; the compression level is no part of what is tested
mkdir -p "$WORK"
sh "$MAKE" "$QL_PREFIX" "1.0.0 Beta" "$WORK/old.run" || ql_fail "cannot make the 1.0.0 Beta installer"
sh "$MAKE" "$QL_PREFIX" "1.0.1" "$WORK/new.run" || ql_fail "cannot make the 1.0.1 installer"
unset QL_PREFIX   # the installer's own default, ~/.local, from here on
LOG=$XDG_STATE_HOME/quietlight/install.log
SETTINGS=$XDG_CONFIG_HOME/QuietlightProject/Quietlight/Quietlight.ini

# run_setup INSTALLER ARGS...: as the update runs it, without a terminal (setsid); its exit
# status in RC, what it printed in OUT.
run_setup() {
    RC=0
    OUT=$(setsid -w sh "$@" </dev/null 2>&1) || RC=$?
    ql_log "setup $* -> $RC: $OUT"
}
expect_fail() {   # expect_fail TEXT: the last run failed saying TEXT, on stderr and in the log
    (( RC != 0 )) || ql_fail "the installer succeeded; expected: $1"
    [[ $OUT == *"$1"* ]] || ql_fail "the installer said '$OUT'; expected: $1"
    grep -qF -- "$1" "$LOG" || ql_fail "the log does not say: $1"
}
current() { cat "$1/lib/quietlight/current/version"; }
expect_installed() {   # expect_installed PREFIX VERSION: whole, behind the stable link
    local prefix=$1
    [[ $(current "$prefix") == "$2" ]] || ql_fail "installed is '$(current "$prefix")', expected $2"
    [[ -x $prefix/bin/quietlight ]] || ql_fail "no $prefix/bin/quietlight"
    local exe
    exe=$(readlink -f "$prefix/bin/quietlight")
    [[ $exe == "$prefix"/lib/quietlight/versions/*/bin/quietlight ]] || ql_fail "the link leads to $exe"
    # Help books in the version's data folder, nothing beside the executable, catalogs where
    # the toolkit looks from it.
    [[ -f ${exe%/bin/quietlight}/share/quietlight/quietlightHelp_en.htb ]] ||
        ql_fail "no help book under ${exe%/bin/quietlight}/share/quietlight"
    [[ $(ls -A "${exe%/quietlight}") == quietlight ]] ||
        ql_fail "beside $exe: $(ls -A "${exe%/quietlight}" | tr '\n' ' ')"
    [[ -f ${exe%/bin/quietlight}/share/locale/fr/LC_MESSAGES/Quietlight_fr.mo ]] ||
        ql_fail "no French catalog under ${exe%/bin/quietlight}/share/locale"
    # The update program, where the program looks for it.
    [[ -x ${exe%/bin/quietlight}/libexec/quietlight/quietlight-update ]] ||
        ql_fail "no update program under ${exe%/bin/quietlight}/libexec/quietlight"
    [[ $(find "$prefix/lib/quietlight/versions" -mindepth 1 -maxdepth 1 | wc -l) == 1 ]] ||
        ql_fail "other versions are left: $(ls -A "$prefix/lib/quietlight/versions")"
    [[ -z $(find "$prefix/lib/quietlight" "$prefix/bin" -name '.current.*' -o -name '.quietlight.*') ]] ||
        ql_fail "links of an earlier run are left in $prefix"
    # It starts: its own first words, where no display is given.
    local said
    said=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/quietlight" 2>&1) || true
    [[ $said == *"no graphical display"* ]] || ql_fail "the installed program does not start: $said"
}

# stop_setup POINT INSTALLER ARGS...: starts the installer (as ql_spawn "setup-POINT"), which
# stops itself at POINT; its pid in STOPPED.
stop_setup() {
    local point=$1; shift
    rm -f "$QL_SANDBOX/stopped"
    ql_spawn "setup-$point" env QL_SETUP_STOP_AT="$point:$QL_SANDBOX/stopped" setsid -w sh "$@"
    ql_wait_until 30 setup_stopped || ql_fail "the installer did not stop at $point"
    STOPPED=$(<"$QL_SANDBOX/stopped")
}
setup_stopped() {
    [[ -s $QL_SANDBOX/stopped ]] &&
        [[ $(awk '/^State:/ { print $2 }' "/proc/$(<"$QL_SANDBOX/stopped")/status") == T ]]
}

# The desktop notification of a failure: a notify-send that records what it is given.
mkdir -p "$QL_SANDBOX/notify"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s/notified"\n' "$QL_SANDBOX" >"$QL_SANDBOX/notify/notify-send"
chmod +x "$QL_SANDBOX/notify/notify-send"
PATH=$QL_SANDBOX/notify:$PATH

# ---- a person's options
RC=0; OUT=$(sh "$WORK/new.run" --help 2>&1) || RC=$?
(( RC == 0 )) && [[ $OUT == *"--prefix DIR"* && $OUT == *"--no-start"* ]] || ql_fail "no help: $OUT"
run_setup "$WORK/new.run" --frobnicate
(( RC == 2 )) && [[ $OUT == *"unknown option '--frobnicate'"* ]] || ql_fail "an unknown option was taken: $OUT"
[[ ! -e $HOME/.local/lib ]] || ql_fail "an unknown option installed something"

# ---- a fresh install, then an update over it: settings untouched, one version left, the
# applications menu entry runs the stable link. The prefix has blanks.
PREFIX="$QL_SANDBOX/a prefix with blanks"
mkdir -p "$(dirname "$SETTINGS")"
printf '[NPrefs]\ndelai=42\n' >"$SETTINGS"
cp -p "$SETTINGS" "$QL_SANDBOX/settings.before"
run_setup "$WORK/old.run" --prefix "$PREFIX" --no-start
(( RC == 0 )) || ql_fail "the first install failed: $OUT"
expect_installed "$PREFIX" "1.0.0 Beta"
run_setup "$WORK/new.run" --prefix "$PREFIX" --no-start
(( RC == 0 )) || ql_fail "the update failed: $OUT"
expect_installed "$PREFIX" "1.0.1"
cmp -s "$SETTINGS" "$QL_SANDBOX/settings.before" || ql_fail "the settings file changed"
entry=$PREFIX/share/applications/org.quietlight.Quietlight.desktop
grep -qxF "Exec=\"$PREFIX/bin/quietlight\"" "$entry" || ql_fail "the menu entry runs $(grep ^Exec= "$entry")"
[[ -f $PREFIX/share/icons/hicolor/48x48/apps/quietlight.png ]] || ql_fail "no icon in $PREFIX/share/icons"
grep -q "installed Quietlight 1.0.1" "$LOG" || ql_fail "the log does not tell the install"

# ---- nothing older or the same replaces it (the version is inside the installer)
for setup in old new; do
    run_setup "$WORK/$setup.run" --prefix "$PREFIX" --no-start
    expect_fail "the same as or newer"
    expect_installed "$PREFIX" "1.0.1"
done
run_setup "$WORK/old.run" --prefix "$PREFIX" --no-start --allow-older
expect_fail "only taken from a person at a terminal"
# A person at a terminal may go back.
RC=0
OUT=$(script -qec "sh '$WORK/old.run' --prefix '$PREFIX' --no-start --allow-older" /dev/null 2>&1) || RC=$?
(( RC == 0 )) || ql_fail "going back from a terminal failed: $OUT"
expect_installed "$PREFIX" "1.0.0 Beta"

# ---- an interruption once `current` leads to the new version: the update is done and goes on
# to its end (the installer stops itself right after the switch; TERM, then it goes on)
Q=$QL_SANDBOX/interrupted
run_setup "$WORK/old.run" --prefix "$Q" --no-start
rm -f "$LOG" "$QL_SANDBOX/notified"
stop_setup switched "$WORK/new.run" --prefix "$Q" --no-start
kill -TERM "$STOPPED"
kill -CONT "$STOPPED"
ql_wait_until 30 ! _ql_alive "$STOPPED" || ql_fail "the interrupted installer did not end"
rc=0; ql_process_stop setup-switched || rc=$?
(( rc == 0 )) || ql_fail "a TERM after the switch ended the installer with status $rc"
expect_installed "$Q" "1.0.1"
grep -q "installed Quietlight 1.0.1 in $Q (interrupted after the switch" "$LOG" || ql_fail "the log does not tell the end"
! grep -q "failed" "$LOG" || ql_fail "a failure was reported after the switch: $(grep failed "$LOG")"
[[ ! -e $QL_SANDBOX/notified ]] || ql_fail "a notification came after the switch: $(<"$QL_SANDBOX/notified")"

# ---- what a killed run left (its link before the switch, the old version after it) is removed
# by the next run of any installer
R=$QL_SANDBOX/killed
run_setup "$WORK/old.run" --prefix "$R" --no-start
stop_setup linked "$WORK/new.run" --prefix "$R" --no-start
kill -KILL "$STOPPED"
ql_process_stop setup-linked || true
[[ -L $R/lib/quietlight/.current.$STOPPED && $(current "$R") == "1.0.0 Beta" ]] ||
    ql_fail "the run was not killed between its link and the switch"
stop_setup switched "$WORK/new.run" --prefix "$R" --no-start
kill -KILL "$STOPPED"
ql_process_stop setup-switched || true
[[ $(current "$R") == 1.0.1 && -d $R/lib/quietlight/versions/1.0.0-Beta ]] ||
    ql_fail "the run was not killed right after the switch"
run_setup "$WORK/old.run" --prefix "$R" --no-start
expect_fail "the same as or newer"
expect_installed "$R" "1.0.1"
grep -q "versions/1.0.0-Beta, left by an interrupted installation" "$LOG" ||
    ql_fail "the log does not tell what was removed"

# ---- a relative prefix is made absolute before it is written anywhere; a relative state folder
# is not valid (the base directory rules) and is ignored, never taken from /
REL=$(realpath "$QL_SANDBOX")/relative
REL_STATE=ql-test-state.$$   # what a relative state folder would make in / (removed at the end)
ql_at_exit rm -rf "/$REL_STATE"
mkdir -p "$REL/cwd"
RC=0
OUT=$(cd "$REL/cwd" && XDG_STATE_HOME=$REL_STATE setsid -w sh "$WORK/new.run" --prefix ../pfx --no-start </dev/null 2>&1) ||
    RC=$?
ql_log "relative -> $RC: $OUT"
(( RC == 0 )) || ql_fail "the install with a relative prefix failed: $OUT"
expect_installed "$REL/pfx" "1.0.1"
grep -qxF "Exec=\"$REL/pfx/bin/quietlight\"" "$REL/pfx/share/applications/org.quietlight.Quietlight.desktop" ||
    ql_fail "the menu entry runs $(grep ^Exec= "$REL/pfx/share/applications/org.quietlight.Quietlight.desktop")"
[[ $OUT == *"XDG_STATE_HOME ($REL_STATE) is not an absolute path: ignored"* ]] || ql_fail "the relative state folder went unsaid"
[[ ! -e /$REL_STATE && ! -e $REL/cwd/$REL_STATE ]] || ql_fail "a relative state folder was created"
grep -q "installed Quietlight 1.0.1 in $REL/pfx" "$LOG" || ql_fail "the log is not in the state folder's default place"

# ---- a % in the prefix: a menu entry that GLib loads and that runs the stable link
PCT="$QL_SANDBOX/100% sure"
run_setup "$WORK/new.run" --prefix "$PCT" --no-start
(( RC == 0 )) || ql_fail "the install into a folder with a % failed: $OUT"
entry=$PCT/share/applications/org.quietlight.Quietlight.desktop
desktop-file-validate "$entry" || ql_fail "desktop-file-validate refuses $(grep ^Exec= "$entry")"
"$QL_PYTHON" - "$entry" "$PCT/bin/quietlight" <<'PYTHON' || ql_fail "GLib does not run the stable link from $(grep ^Exec= "$entry")"
import sys
import gi
gi.require_version('Gio', '2.0')
from gi.repository import Gio, GLib
try:
    info = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])
except TypeError:  # the constructor returned NULL
    sys.exit('GLib does not load the entry')
ok, argv = GLib.shell_parse_argv(info.get_commandline().replace('%%', '%'))
sys.exit(0 if argv[-1] == sys.argv[2] and argv[:-1] in ([], ['env']) else 'it runs %r' % argv)
PYTHON

# ---- failures, each leaving 1.0.0 Beta whole; a table of one set-up and one message each
P=$QL_SANDBOX/home/.local
run_setup "$WORK/old.run" --no-start
expect_installed "$P" "1.0.0 Beta"
OLD_EXE=$(readlink -f "$P/bin/quietlight")
cp -p "$OLD_EXE" "$QL_SANDBOX/quietlight.saved"

case_short() { head -c -1000 "$WORK/new.run" >"$WORK/short.run"; SETUP=$WORK/short.run; }
case_tampered() {
    cp "$WORK/new.run" "$WORK/tampered.run"
    printf 'X' | dd of="$WORK/tampered.run" bs=1 seek=$(( $(wc -c <"$WORK/new.run") - 500 )) conv=notrunc 2>/dev/null
    SETUP=$WORK/tampered.run
}
case_missing_library() {
    mkdir -p "$QL_SANDBOX/fake-bin"
    # ldd as on a system without the toolkit's GUI library and the layer-shell library
    cat >"$QL_SANDBOX/fake-bin/ldd" <<'LDD'
#!/bin/sh
/usr/bin/ldd "$@" | sed 's/^\t\(\(libwx_gtk3u_core\|libgtk-layer-shell\)[^ ]*\) => .*/\t\1 => not found/'
LDD
    chmod +x "$QL_SANDBOX/fake-bin/ldd"
    PATH=$QL_SANDBOX/fake-bin:$PATH
}
undo_missing_library() { PATH=${PATH#"$QL_SANDBOX/fake-bin:"}; }
case_read_only() {
    RO=$QL_SANDBOX/read-only
    mkdir -p "$RO"
    if (( EUID == 0 )); then
        mount -t tmpfs -o ro,size=1m tmpfs "$RO" || ql_fail "cannot mount a read-only folder"
        ql_at_exit umount "$RO"
    else
        chmod 0555 "$RO"
    fi
    ARGS=(--prefix "$RO" --no-start)
}
case_still_running() {
    # The installed program never ends: a process running the installed executable's file.
    cp /bin/sleep "$OLD_EXE"
    ql_spawn old-instance "$OLD_EXE" 300
    export QL_INSTALL_WAIT=2
}
case_fails_to_start() {
    # Started (no --no-start) on a display that is not there: the new version cannot start.
    ARGS=()
    export DISPLAY=:7999
}
undo_fails_to_start() { unset DISPLAY; }
undo_still_running() {
    ql_process_stop old-instance || true   # sleep ends by the signal
    unset QL_INSTALL_WAIT
    cp -p "$QL_SANDBOX/quietlight.saved" "$OLD_EXE"
}

# The user's own bin/quietlight, instead of the installer's link: left as it is, and put back.
in_the_way() {
    mv "$P/bin/quietlight" "$QL_SANDBOX/launcher.saved"
    case $1 in
        file) printf '#!/bin/sh\necho mine\n' >"$P/bin/quietlight" ;;
        link) ln -s /usr/bin/true "$P/bin/quietlight" ;;
        folder) mkdir "$P/bin/quietlight"; touch "$P/bin/quietlight/mine" ;;
    esac
    IN_THE_WAY=$(what_is_in_the_way)
}
what_is_in_the_way() { ls -lR --time-style=+%s "$P/bin/quietlight"; cat "$P/bin/quietlight" 2>/dev/null || true; }
out_of_the_way() {
    [[ $(what_is_in_the_way) == "$IN_THE_WAY" ]] || ql_fail "the user's own bin/quietlight changed"
    rm -rf "$P/bin/quietlight"
    mv "$QL_SANDBOX/launcher.saved" "$P/bin/quietlight"
}
case_foreign_file() { in_the_way file; }
case_foreign_link() { in_the_way link; }
case_foreign_folder() { in_the_way folder; }
undo_foreign_file() { out_of_the_way; }
undo_foreign_link() { out_of_the_way; }
undo_foreign_folder() { out_of_the_way; }
case_other_owner() {
    # The tree as a run under sudo with the user's HOME leaves it, seen from the other side: the
    # installed tree belongs to someone else than who runs the installer.
    (( EUID == 0 )) || { SKIP_ROW="only root can give files to another user"; return; }
    chown -R -h nobody "$P/lib/quietlight"
}
undo_other_owner() { (( EUID != 0 )) || chown -R -h 0:0 "$P/lib/quietlight"; }
case_lock_unwritable() {
    # A lock file that cannot be opened for writing, whoever runs it (root too)
    rm -f "$P/lib/quietlight/.install.lock"
    mkdir "$P/lib/quietlight/.install.lock"
}
undo_lock_unwritable() { rmdir "$P/lib/quietlight/.install.lock"; }
case_from_stdin() { FROM_STDIN=1; }

# A row marked "restart" runs as the update runs it (no --no-start, a display that is not
# there): the failure path starts the installed version again.
while IFS='|' read -r name message restart; do
    SETUP=$WORK/new.run ARGS=(--no-start) SKIP_ROW= FROM_STDIN=
    rm -f "$QL_SANDBOX/notified" "$LOG"
    "case_$name"
    if [[ -n $SKIP_ROW ]]; then
        ql_log "$name left out: $SKIP_ROW"
        continue
    fi
    [[ $restart != restart ]] || { ARGS=(); export DISPLAY=:7999; }
    if [[ -n $FROM_STDIN ]]; then
        RC=0
        OUT=$(setsid -w sh -s -- "${ARGS[@]}" <"$SETUP" 2>&1) || RC=$?
        ql_log "setup from stdin -> $RC: $OUT"
    else
        run_setup "$SETUP" "${ARGS[@]}"
    fi
    expect_fail "$message"
    grep -qF -- "$message" "$QL_SANDBOX/notified" 2>/dev/null || ql_fail "$name: no desktop notification"
    if [[ $restart == restart ]]; then
        grep -q "starting the installed version 1.0.0 Beta again" "$LOG" || ql_fail "$name: the installed version was not started again"
        unset DISPLAY
    fi
    ! declare -F "undo_$name" >/dev/null || "undo_$name"
    expect_installed "$P" "1.0.0 Beta"
    cmp -s "$(readlink -f "$P/bin/quietlight")" "$QL_SANDBOX/quietlight.saved" ||
        ql_fail "$name: the installed program changed"
    [[ -z $(find "$P/lib/quietlight/versions" -name '.staging*') ]] || ql_fail "$name: left its unpacked files"
done <<'EOF'
short|its payload has
tampered|checksum is wrong
missing_library|sudo apt install libgtk-layer-shell0 libwxgtk3.2-1
read_only|cannot write to
still_running|still running after 2 s
foreign_file|quietlight is a file that this installer did not make; move it away
foreign_link|quietlight is a link to /usr/bin/true that this installer did not make; move it away
foreign_folder|quietlight is a folder; move it away
other_owner|belongs to nobody, not to root: run the installer as nobody
lock_unwritable|cannot open the lock file|restart
from_stdin|run the installer as a file (sh QuietlightSetup.run), not from a pipe|restart
fails_to_start|did not start (status 255); the previous version is back
EOF

# ---- a second installer while one runs is refused; the first goes on and installs
# The last case's installer started the old version again in the background; its file is
# busy until that start has failed.
ql_wait_until 10 cp /bin/sleep "$OLD_EXE" 2>/dev/null || ql_fail "the old version's file stayed busy"
ql_spawn old-instance "$OLD_EXE" 300
rm -f "$LOG"
ql_spawn first-setup setsid -w sh "$WORK/new.run" --no-start
ql_wait_until 20 grep -q "installing Quietlight 1.0.1" "$LOG" || ql_fail "the first installer did not start"
run_setup "$WORK/new.run" --no-start
expect_fail "another installation of Quietlight is running"
# The lock is the prefix's: another state folder (another log) changes nothing.
XDG_STATE_HOME=$QL_SANDBOX/other-state run_setup "$WORK/new.run" --no-start
(( RC != 0 )) && [[ $OUT == *"another installation of Quietlight is running into $P"* ]] ||
    ql_fail "a second installer with another state folder was not refused: $OUT"
grep -q "another installation of Quietlight is running" "$QL_SANDBOX/other-state/quietlight/install.log" ||
    ql_fail "the refusal is not in the other state folder's log"
ql_process_stop old-instance || true
ql_wait_until 30 grep -q "installed Quietlight 1.0.1 in $P" "$LOG" || ql_fail "the first installer did not finish"
expect_installed "$P" "1.0.1"

# ---- a download folder mounted noexec: the installer runs by the shell as the update starts it
if (( EUID == 0 )) && mkdir -p "$QL_SANDBOX/noexec" &&
   mount -t tmpfs -o noexec,size=64m tmpfs "$QL_SANDBOX/noexec"; then
    ql_at_exit umount "$QL_SANDBOX/noexec"
    cp "$WORK/old.run" "$QL_SANDBOX/noexec/QuietlightSetup.run"
    ! "$QL_SANDBOX/noexec/QuietlightSetup.run" --help >/dev/null 2>&1 || ql_fail "the folder is not noexec"
    run_setup "$QL_SANDBOX/noexec/QuietlightSetup.run" --no-start
    expect_fail "the same as or newer"   # it ran, and refused the older version
else
    ql_log "no noexec folder here (mounting needs root): that case is left out"
fi
ql_log "pass"
