#!/bin/bash
# Self-update end to end, nothing mocked: the release tool makes "1.0.0 Beta" and 1.0.1 with the
# same key; 1.0.0 Beta is installed by its own installer into a fresh ~/.local, the user changes
# the delay and the opacity and turns on "Start Automatically" and the start-up check; at the
# next log-in the offer shows 1.0.1 and "Install update" ends with 1.0.1 running, from a
# private download folder mounted noexec, with the user's settings, the autostart entry leading
# to it, the old files gone, nothing left in the private folder and no second instance. A
# tampered installer changes nothing; one whose payload is cut short, or an older one published
# as newer, leaves 1.0.0 Beta installed and running again; that restarted 1.0.0 Beta does not
# offer the refused version at its start (no loop of Install, refused, restart), "Check for
# Update Now..." still offers it, and a newer version is offered at start-up as before. A
# successful install forgets the refusal.

source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"
source "$(dirname "$0")/fixtures/tray_lib.sh"
source "$(dirname "$0")/fixtures/update_lib.sh"
source "$(dirname "$0")/fixtures/ui_lib.sh"

update_desktop
SITE=$UPDATE_SERVER/www
ql_log "making the releases"
update_release_sites
update_server_start

unset QL_PREFIX
QL_APP=$HOME/.local/bin/quietlight
STATE_LOG=$XDG_STATE_HOME/quietlight/install.log
REFUSED=$XDG_STATE_HOME/quietlight/refused-version
ENTRY=$XDG_CONFIG_HOME/autostart/Quietlight.desktop

# The private download folder, mounted noexec as hardened systems do (root only).
RUNDIR=$QL_SANDBOX/private
mkdir -m 0700 "$RUNDIR"
if (( EUID == 0 )) && mount -t tmpfs -o noexec,nosuid,mode=0700,size=64m tmpfs "$RUNDIR"; then
    ql_at_exit umount -l "$RUNDIR"
    ql_log "the download folder is a noexec mount"
else
    ql_log "cannot mount a noexec folder here: the download folder is an ordinary one"
fi

install_old() {   # a fresh ~/.local holding 1.0.0 Beta, installed by its own installer
    rm -rf -- "$HOME/.local/lib/quietlight" "$HOME/.local/bin/quietlight"
    sh "$UPDATE_SITES/old/download/QuietlightSetup.run" --no-start ||
        ql_fail "the 1.0.0 Beta installer failed"
}
publish() {   # publish SITE_INSTALLER VERSION: that installer, signed, as VERSION on the site
    cp "$1" "$SITE/download/QuietlightSetup.run"
    update_publish "$2"
}
# start_login: the program as the next log-in starts it, from the autostart entry.
start_login() {
    local program
    program=$(sed -n 's/^Exec="\(.*\)"$/\1/p' "$ENTRY")
    QL_APP=$program XDG_RUNTIME_DIR=$RUNDIR ql_app_start
}
tray_here() { TRAY_ICON=$(ql_wait_tray_icon 30 quietlight) || ql_fail "no tray icon"; }
offer_and_install() {   # the offer (any version), and "Install update"; the program ends
    update_wait_dialog "$OFFER" >/dev/null
    [[ -n ${1:-} ]] && update_says "$OFFER" "$1"
    update_press "$OFFER" "Install update"
    INSTALL_PRESSED=${EPOCHREALTIME/[.,]/}
    local rc=0
    ql_app_wait_exit 20 || rc=$?
    (( rc != 124 )) || ql_fail "the program still runs after starting the installer"
}
installer_gone() { ! pgrep -f "$RUNDIR/QuietlightSetup-[0-9]*.run" >/dev/null; }
stop_adopted() {   # end the instance the installer started
    ql_app_stop 10 || true
    ! ql_app_running || ql_fail "the program did not end"
}
# back_on VERSION_FOLDER [REFUSED_VERSION]: that version, alone, runs with its tray icon
# (within 30 s of "Install update"); the harness takes it over. With REFUSED_VERSION its
# start-up check (which comes before the tray icon) first says that it passes over that version.
not_offered() { grep -qF "$1 is not offered at start-up: the installer refused it" "$STATE_LOG"; }
back_on() {
    local pid
    pid=$(ql_wait_output 30 update_sole_instance "$1") ||
        ql_fail "not one instance of $1 running: $(update_installed_instances | tr '\n' ' ')"
    update_adopt "$pid"
    if [[ -n ${2:-} ]]; then
        ql_wait_until 30 not_offered "$2" ||
            ql_fail "the restarted program's start-up check did not pass over $2"
    fi
    tray_here
    UPDATE_MS=$(( (${EPOCHREALTIME/[.,]/} - INSTALL_PRESSED) / 1000 ))
    ql_log "$1 has its tray icon ${UPDATE_MS} ms after Install update"
    ql_wait_until 20 installer_gone || ql_fail "the installer still runs"
    [[ -z $(update_run_files "$RUNDIR") ]] ||
        ql_fail "left in the private folder after the installer: $(update_run_files "$RUNDIR")"
}
installed() { cat "$HOME/.local/lib/quietlight/current/version"; }

# ---- 1.0.0 Beta, as the user set it up
mkdir -p "${REFUSED%/*}"
echo 0.9.9 >"$REFUSED"                                # an earlier refusal, forgotten on success
install_old
[[ ! -e $REFUSED ]] || ql_fail "a successful install kept the record of a refused version"
update_ini 'auto_update=0' '[NPrefs/app_ints]' '0=120' '1=150'
XDG_RUNTIME_DIR=$RUNDIR ql_app_start
tray_here
tray_choose "$TRAY_AUTOSTART"
ql_wait_until 10 test -f "$ENTRY" || ql_fail "no autostart entry"
"$QL_PYTHON" "$TRAY_FIXTURES/tray_entry_exec.py" "$ENTRY" "$HOME/.local/bin/quietlight" ||
    ql_fail "the autostart entry does not run the stable $HOME/.local/bin/quietlight"
tray_choose "$TRAY_UPDATE_AT_STARTUP"
ql_wait_until 10 tray_ini_value NPrefs auto_update >/dev/null || ql_fail "the start-up check was not saved"
tray_expect_ini NPrefs auto_update 1
tray_choose "$TRAY_QUIT"
ql_app_wait_exit 20 || ql_fail "Quit did not end the program"
cp "$(tray_ini)" "$QL_SANDBOX/settings.before"

# ---- the next log-in: the offer, "Install update", 1.0.1 running
cp "$UPDATE_SITES/new/download/"* "$SITE/download/"   # the release tool's site, as it is
start_login
update_expect_offer "Don't ask again|Later|Go to website|Install update"
offer_and_install
back_on 1.0.1
[[ $(installed) == 1.0.1 ]] || ql_fail "installed is $(installed)"
tray_choose "$TRAY_ABOUT"
ui_dialog "About Quietlight" >/dev/null || ql_fail "no about box"
ui_expect_dialog "About Quietlight" "label	Quietlight 1.0.1"
xdotool key Return
tray_expect_ini NPrefs/app_ints 0 120
tray_expect_ini NPrefs/app_ints 1 150
tray_expect_ini NPrefs auto_update 1
"$QL_PYTHON" "$TRAY_FIXTURES/tray_entry_exec.py" "$ENTRY" "$HOME/.local/bin/quietlight" ||
    ql_fail "the autostart entry changed"
[[ $(readlink -f "$HOME/.local/bin/quietlight") == "$HOME/.local/lib/quietlight/versions/1.0.1/bin/quietlight" ]] ||
    ql_fail "the autostart entry's program leads to $(readlink -f "$HOME/.local/bin/quietlight")"
[[ $(ls -A "$HOME/.local/lib/quietlight/versions") == 1.0.1 ]] ||
    ql_fail "other versions are left: $(ls -A "$HOME/.local/lib/quietlight/versions")"
grep -q "installed Quietlight 1.0.1 in $HOME/.local and started it" "$STATE_LOG" ||
    ql_fail "the install log does not tell it"
ql_log "update: ${UPDATE_MS} ms from Install update to the new tray icon"
stop_adopted

# ---- a tampered installer: refused before it runs; 1.0.0 Beta keeps running
install_old
update_ini 'auto_update=1'
publish "$UPDATE_SITES/new/download/QuietlightSetup.run" 1.0.1
printf 'X' | dd of="$SITE/download/QuietlightSetup.run" bs=1 seek=4000 conv=notrunc 2>/dev/null
start_login
update_wait_dialog "$OFFER" >/dev/null
update_press "$OFFER" "Install update"
update_box Error Error "The downloaded installation program could not be verified and was not started."
ql_assert ql_app_running
[[ $(installed) == "1.0.0 Beta" ]] || ql_fail "installed is $(installed)"
update_sole_instance 1.0.0-Beta >/dev/null || ql_fail "1.0.0 Beta is not the one running"
ql_app_stop 10

# ---- validly signed, but the payload cut short; then 1.0.0 Beta published as 1.0.2: each
# time the installer refuses, and 1.0.0 Beta is installed and running again. Restarted, it does
# not offer the refused version (the one offered, not the installer's own); the user's own
# check still does.
head -c -4096 "$UPDATE_SITES/new/download/QuietlightSetup.run" >"$QL_SANDBOX/short.run"
while IFS='|' read -r what installer version message; do
    install_old
    : >"$STATE_LOG"
    publish "$installer" "$version"
    start_login
    offer_and_install "Quietlight version $version is available (you have 1.0.0 Beta)."
    back_on 1.0.0-Beta "$version"
    [[ $(installed) == "1.0.0 Beta" ]] || ql_fail "$what: installed is $(installed)"
    grep -qF "$message" "$STATE_LOG" || ql_fail "$what: the log does not say: $message"
    [[ $(ls -A "$HOME/.local/lib/quietlight/versions") == 1.0.0-Beta ]] ||
        ql_fail "$what: left $(ls -A "$HOME/.local/lib/quietlight/versions")"
    [[ $(<"$REFUSED") == "$version" ]] || ql_fail "$what: the record of the refusal holds '$(<"$REFUSED")'"
    ! ql_find_window "^$OFFER\$" --visible >/dev/null ||
        ql_fail "$what: the restarted program offers the refused $version again"
    tray_choose "$TRAY_UPDATE_NOW"
    update_wait_dialog "$OFFER" >/dev/null
    update_says "$OFFER" "Quietlight version $version is available (you have 1.0.0 Beta)."
    update_press "$OFFER" Cancel
    stop_adopted
done <<EOF
payload cut short|$QL_SANDBOX/short.run|1.0.1|the installer is damaged
an old installer as 1.0.2|$UPDATE_SITES/old/download/QuietlightSetup.run|1.0.2|the same as or newer than 1.0.0 Beta
EOF

# ---- a version newer than the refused one is offered at start-up as before
[[ $(<"$REFUSED") == 1.0.2 ]] || ql_fail "the record of the refusal holds '$(<"$REFUSED")'"
publish "$UPDATE_SITES/new/download/QuietlightSetup.run" 1.0.3
start_login
update_wait_dialog "$OFFER" >/dev/null
update_says "$OFFER" "Quietlight version 1.0.3 is available (you have 1.0.0 Beta)."
update_press "$OFFER" Later
ql_app_stop 10
ql_log "pass"
