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
    # Help books beside the executable, catalogs where the toolkit looks from it.
    [[ -f ${exe%/quietlight}/quietlightHelp_en.htb ]] || ql_fail "no help book beside $exe"
    [[ -f ${exe%/bin/quietlight}/share/locale/fr/LC_MESSAGES/Quietlight_fr.mo ]] ||
        ql_fail "no French catalog under ${exe%/bin/quietlight}/share/locale"
    [[ $(find "$prefix/lib/quietlight/versions" -mindepth 1 -maxdepth 1 | wc -l) == 1 ]] ||
        ql_fail "other versions are left: $(ls -A "$prefix/lib/quietlight/versions")"
}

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
    # ldd as on a system without the toolkit's GUI library
    cat >"$QL_SANDBOX/fake-bin/ldd" <<'LDD'
#!/bin/sh
/usr/bin/ldd "$@" | sed 's/^\t\(libwx_gtk3u_core[^ ]*\) => .*/\t\1 => not found/'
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

# The desktop notification of a failure: a notify-send that records what it is given.
mkdir -p "$QL_SANDBOX/notify"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s/notified"\n' "$QL_SANDBOX" >"$QL_SANDBOX/notify/notify-send"
chmod +x "$QL_SANDBOX/notify/notify-send"
PATH=$QL_SANDBOX/notify:$PATH

while IFS='|' read -r name message; do
    SETUP=$WORK/new.run ARGS=(--no-start)
    rm -f "$QL_SANDBOX/notified"
    "case_$name"
    run_setup "$SETUP" "${ARGS[@]}"
    expect_fail "$message"
    grep -qF -- "$message" "$QL_SANDBOX/notified" 2>/dev/null || ql_fail "$name: no desktop notification"
    ! declare -F "undo_$name" >/dev/null || "undo_$name"
    expect_installed "$P" "1.0.0 Beta"
    cmp -s "$(readlink -f "$P/bin/quietlight")" "$QL_SANDBOX/quietlight.saved" ||
        ql_fail "$name: the installed program changed"
    [[ -z $(find "$P/lib/quietlight/versions" -name '.staging*') ]] || ql_fail "$name: left its unpacked files"
done <<'EOF'
short|its payload has
tampered|checksum is wrong
missing_library|sudo apt install libwxgtk3.2-1
read_only|cannot write to
still_running|still running after 2 s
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
