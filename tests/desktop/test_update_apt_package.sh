#!/bin/bash
# Quietlight from its apt repository, as a Debian or Ubuntu user gets it: the release tool makes
# the package of 1.0.0 Beta (built from this tree, for the loopback test site) and its signed
# repository, served over HTTPS; a repository whose Packages changed after signing is refused by
# apt and nothing is installed; the real one, added as the README says (a .sources file whose
# Signed-By names the keyring in /usr/share/keyrings), installs it. An ordinary user starts it
# on a desktop with a tray: its icon, French from the menu with the toolkit's French buttons,
# Help on the French book, --version; its update check offers 1.0.1 and no install (the
# package manager brings it), downloading no installer. apt upgrades to 1.0.1 under the running
# 1.0.0 Beta, whose Help and update check still work (the check, by the update program now
# installed, has nothing to offer). Purged, no file of the package is left
# and the user's settings are as they were.
#
# It installs into the machine (dpkg's own database and /usr), so it runs only as root on a
# machine without a quietlight package, and purges the package at its end whatever happens.

# shellcheck disable=SC2119  # ui_start without arguments on purpose
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"
source "$(dirname "$0")/fixtures/tray_lib.sh"
source "$(dirname "$0")/fixtures/update_lib.sh"
source "$(dirname "$0")/fixtures/ui_lib.sh"
source "$(dirname "$0")/fixtures/apt_lib.sh"

(( EUID == 0 )) || ql_skip "installs a package into the machine: root only"
for tool in dpkg-buildpackage apt-ftparchive gpg setpriv; do
    command -v "$tool" >/dev/null || ql_skip "$tool is not installed"
done
! dpkg-query -W -f='${Status}' quietlight 2>/dev/null | grep -q installed ||
    ql_skip "this machine has a quietlight package installed; not touching it"
KEYRING=/usr/share/keyrings/quietlight-archive-keyring.gpg
[[ ! -e $KEYRING ]] || ql_skip "$KEYRING is this machine's; not touching it"
locale -a | grep -ix 'fr_FR.utf8' >/dev/null || ql_skip "the fr_FR.UTF-8 locale is not installed"
T0=$SECONDS

# Whatever happens from here: the package purged, the keyring removed.
purge_at_exit() {
    if dpkg-query -W -f='${Status}' quietlight 2>/dev/null | grep -q 'ok installed\|config-files'; then
        DEBIAN_FRONTEND=noninteractive dpkg --purge quietlight >/dev/null 2>&1 ||
            ql_log "could not purge quietlight at the end"
    fi
    rm -f "$KEYRING"
}
ql_at_exit purge_at_exit

# ---- an ordinary user runs the desktop and the program; the probes that speak to its session
# bus run as that user too (a session bus takes only its own user)
ql_sandbox
USER_NAME=${QL_TEST_USER:-qltest}
id -u "$USER_NAME" >/dev/null 2>&1 ||
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$USER_NAME" ||
    ql_fail "cannot create the test user $USER_NAME"
AS_USER=(setpriv --reuid="$USER_NAME" --regid="$USER_NAME" --init-groups --)
as_user_wrapper() {   # as_user_wrapper PATH PROGRAM: PATH runs PROGRAM as the user
    printf '#!/bin/sh\nexec %s %s "$@"\n' "${AS_USER[*]}" "$2" >"$1"
    chmod 755 "$1"
}
mkdir -p "$QL_SANDBOX/as-user"
# gdbus first in PATH; python by QL_PYTHON only (the release tool runs python3 as root).
as_user_wrapper "$QL_SANDBOX/as-user/gdbus" "$(command -v gdbus)"
as_user_wrapper "$QL_SANDBOX/python-as-user" "$(command -v "${QL_PYTHON:-python3}")"
QL_PYTHON=$QL_SANDBOX/python-as-user
export PATH=$QL_SANDBOX/as-user:$PATH
chmod o+x "$(dirname "$QL_SANDBOX")"
chown -R "$USER_NAME:" "$QL_SANDBOX"
_QL_RUN_AS=("${AS_USER[@]}")
as_user() { "${AS_USER[@]}" "$@"; }

# ---- the releases: the package of 1.0.0 Beta for the test site, then 1.0.1 (the same build
# folder, so that only what the version changes is compiled again)
update_desktop
SITE=$UPDATE_SERVER/www
"$UPDATE_RELEASE" repo-keygen "$QL_SANDBOX/repo-key" >/dev/null || ql_fail "no repository key"
printf '%s\n' "$NOTES_EN" >"$QL_SANDBOX/notes-en"
printf '%s\n' "<p>Notes en français</p>" >"$QL_SANDBOX/notes-fr"
release() {   # release VERSION: the package and the installer of VERSION on the test site
    local started=$SECONDS
    "$UPDATE_RELEASE" release "$1" --key "$UPDATE_KEY" --repo-key "$QL_SANDBOX/repo-key/repo-key.asc" \
        --notes-en "$QL_SANDBOX/notes-en" --notes-fr "$QL_SANDBOX/notes-fr" --site "$SITE" \
        --tree "$QL_SOURCE_DIR" --build-dir "$QL_UPDATE_TEST_DIR/apt-release-build" \
        -D QUIETLIGHT_PREBUILT_CORE="$QL_CORE_LIBRARY" -D QUIETLIGHT_UPDATE_URL="$UPDATE_BASE" \
        -D QUIETLIGHT_CA_BUNDLE="$UPDATE_PKI/ca.pem" \
        -D QUIETLIGHT_UPDATE_PUBKEY="$(<"$QL_UPDATE_TEST_DIR/key/update-key.pub")" >/dev/null ||
        ql_fail "the release tool could not make $1"
    ql_log "released $1 with its package in $(( SECONDS - started )) s"
}
: "${QL_CORE_LIBRARY:=$QL_SOURCE_DIR/build/libquietlight_app.a}"
release "1.0.0 Beta"
update_server_start
apt_readable "$SITE" "$UPDATE_PKI/ca.pem"
# The user's part of the README: the keyring in /usr/share/keyrings, the .sources file.
install -m 0644 "$SITE/apt/quietlight-archive-keyring.gpg" "$KEYRING"
cp "$UPDATE_PKI/ca.pem" "$QL_SANDBOX/ca.pem"
apt_private "$QL_SANDBOX/apt" "${UPDATE_BASE}apt" "$KEYRING" "$QL_SANDBOX/ca.pem"

# ---- Packages changed after signing: apt refuses the index and installs nothing, whether the
# signed Release is left as it was or is made again and signed with another key
DISTS=$SITE/apt/dists/stable
PACKAGES=$(echo "$DISTS/main/binary-"*/Packages)
cp -a "$DISTS" "$QL_SANDBOX/dists.signed"
"$UPDATE_RELEASE" repo-keygen "$QL_SANDBOX/other-key" >/dev/null || ql_fail "no second key"
resign_with_other_key() {
    local home=$QL_SANDBOX/other-gpg
    mkdir -m 0700 "$home"
    gpg --homedir "$home" --batch -q --import "$QL_SANDBOX/other-key/repo-key.asc" 2>/dev/null
    (cd "$DISTS" && apt-ftparchive -o APT::FTPArchive::Release::Suite=stable release . >"$QL_SANDBOX/Release" &&
        mv "$QL_SANDBOX/Release" Release && rm -f InRelease Release.gpg &&
        gpg --homedir "$home" --batch -q --clearsign -o InRelease Release &&
        gpg --homedir "$home" --batch -q -abs -o Release.gpg Release) || ql_fail "cannot sign again"
    gpgconf --homedir "$home" --kill all
}
for how in "left as it was" "signed again with another key"; do
    sed -i 's/^Depends: /Depends: coreutils, /' "$PACKAGES"
    gzip -9n <"$PACKAGES" >"$PACKAGES.gz"
    [[ $how == "left as it was" ]] || resign_with_other_key
    apt_readable "$SITE"
    apt_fresh_lists
    rc=0; apt_get update >"$QL_SANDBOX/tampered.out" 2>&1 || rc=$?
    ql_log "apt update on a Packages changed after signing, Release $how: status $rc: $(grep -E '^(W|E|Err):' "$QL_SANDBOX/tampered.out" | tr '\n' ' ')"
    grep -qE "^(E|W): " "$QL_SANDBOX/tampered.out" ||
        ql_fail "apt took a Packages changed after signing (Release $how): $(<"$QL_SANDBOX/tampered.out")"
    rc=0; apt_get install -y quietlight >"$QL_SANDBOX/tampered-install.out" 2>&1 || rc=$?
    (( rc != 0 )) && ! dpkg-query -W quietlight >/dev/null 2>&1 ||
        ql_fail "apt installed quietlight from a Packages changed after signing (Release $how): $(<"$QL_SANDBOX/tampered-install.out")"
    rm -rf "$DISTS" && cp -a "$QL_SANDBOX/dists.signed" "$DISTS"
done

# ---- installed from the repository
apt_fresh_lists
apt_get update >"$QL_SANDBOX/update.out" 2>&1 || ql_fail "apt update failed: $(<"$QL_SANDBOX/update.out")"
! grep -qE '^(W|E):' "$QL_SANDBOX/update.out" || ql_fail "apt update warned: $(<"$QL_SANDBOX/update.out")"
apt_get install -y quietlight >"$QL_SANDBOX/install.out" 2>&1 ||
    ql_fail "apt-get install quietlight failed: $(<"$QL_SANDBOX/install.out")"
installed() { dpkg-query -W -f='${Version}' quietlight; }
[[ $(installed) == "1.0.0~beta-1" ]] || ql_fail "installed is $(installed)"
dpkg-query -L quietlight | sort >"$QL_SANDBOX/files.old"
QL_APP=/usr/bin/quietlight
said=$(as_user "$QL_APP" --version 2>&1) || ql_fail "--version failed: $said"
[[ $said == *"1.0.0 Beta"* ]] || ql_fail "--version says: $said"

# ---- an ordinary user's first start, with no settings file: the icon, French from the menu
# (the toolkit's French buttons), the French book, the offer of 1.0.1 without an install
as_user test ! -e "$(tray_ini)" || ql_fail "a settings file before the first start"
ui_start
[[ $(stat -c %U "/proc/$QL_APP_PID") == "$USER_NAME" ]] || ql_fail "the program does not run as $USER_NAME"
ui_choose_language francais
ql_wait_until 10 tray_ini_value NPrefs lang_affichage >/dev/null || ql_fail "the language was not saved"
tray_choose "$TRAY_SET_DELAY"
prompt=$(ui_dialog "Quietlight - Régler le délai") || ql_fail "no French delay prompt"
ui_expect_dialog "Quietlight - Régler le délai" "button	OK" "button	Annuler"
xdotool key Escape
ql_wait_until 10 tray_gone "$prompt" || ql_fail "the prompt did not close"
expect_french_help() {
    tray_choose "$TRAY_HELP"
    HELP=$(ql_wait_output 15 ui_titled "Aide de Quietlight") || ql_fail "$1: Help did not show the French book"
    timeout 10 xdotool windowactivate --sync "$HELP" key alt+F4
    ql_wait_until 10 tray_gone "$HELP" || ql_fail "$1: the help frame did not close"
}
expect_french_help "1.0.0 Beta"

release 1.0.1
apt_readable "$SITE"
: >"$UPDATE_SERVER/logs/access.log"
# expect_packaged_offer WHAT: "Check for Update Now..." offers 1.0.1 (you have 1.0.0 Beta) in
# French, says that the system's software updates bring it, has no Install button, and no
# installer is fetched.
expect_packaged_offer() {
    tray_choose "$TRAY_UPDATE_NOW"
    local offer="Mise à jour du logiciel" buttons
    update_wait_dialog "$offer" >/dev/null
    update_says "$offer" "Quietlight version 1.0.1 est disponible (version installée${NB}: 1.0.0 Beta)."
    update_says "$offer" "Cette mise à jour arrive par les mises à jour logicielles de votre système."
    buttons=$(update_buttons "$offer")
    [[ $buttons == "Annuler|Aller sur le site" ]] || ql_fail "$1: the packaged offer's buttons are '$buttons'"
    update_press "$offer" "Annuler"
    ! grep -q QuietlightSetup.run "$UPDATE_SERVER/logs/access.log" ||
        ql_fail "$1: the packaged program fetched the installer"
    grep -q QuietlightUpdate.xml "$UPDATE_SERVER/logs/access.log" || ql_fail "$1: the document was not read"
}
expect_packaged_offer "1.0.0 Beta"

# ---- apt upgrades to 1.0.1 under the running 1.0.0 Beta
apt_get update >"$QL_SANDBOX/update2.out" 2>&1 || ql_fail "apt update failed: $(<"$QL_SANDBOX/update2.out")"
apt_get upgrade -y >"$QL_SANDBOX/upgrade.out" 2>&1 || ql_fail "apt-get upgrade failed: $(<"$QL_SANDBOX/upgrade.out")"
[[ $(installed) == 1.0.1-1 ]] || ql_fail "after the upgrade, installed is $(installed)"
said=$(as_user "$QL_APP" --version 2>&1) || true
[[ $said == *1.0.1* ]] || ql_fail "--version after the upgrade says: $said"
ql_app_running || ql_fail "the running program ended with the upgrade"
expect_french_help "the resident after the upgrade"
# Its check runs the update program now installed, which knows that 1.0.1 is what the system
# has: nothing to offer.
: >"$UPDATE_SERVER/logs/access.log"
tray_choose "$TRAY_UPDATE_NOW"
update_box "Quietlight - Mise à jour" Information "Aucune mise à jour disponible."
grep -q QuietlightUpdate.xml "$UPDATE_SERVER/logs/access.log" || ql_fail "the resident's check did not read the document"
! grep -q QuietlightSetup.run "$UPDATE_SERVER/logs/access.log" || ql_fail "the resident fetched the installer"
ql_app_running || ql_fail "the resident ended"
tray_choose "$TRAY_QUIT"
ql_app_wait_exit 15 || ql_fail "Quit did not end the program"
cp -p "$(tray_ini)" "$QL_SANDBOX/settings.before"

# ---- purged: none of the package's files left, the user's settings as they were
dpkg-query -L quietlight | sort >"$QL_SANDBOX/files.new"
apt_get purge -y quietlight >"$QL_SANDBOX/purge.out" 2>&1 || ql_fail "apt-get purge failed: $(<"$QL_SANDBOX/purge.out")"
! dpkg-query -W -f='${Status}' quietlight 2>/dev/null | grep -q 'installed\|config-files' ||
    ql_fail "quietlight is still known to dpkg: $(dpkg-query -W -f='${Status}' quietlight)"
left=$(sort -u "$QL_SANDBOX/files.old" "$QL_SANDBOX/files.new" | while read -r path; do
    if [[ -e $path && ! -d $path ]]; then printf '%s ' "$path"; fi
done)
[[ -z $left ]] || ql_fail "the purge left the package's files: $left"
[[ ! -e /usr/libexec/quietlight && ! -e /usr/share/quietlight ]] || ql_fail "the purge left the package's folders"
cmp -s "$(tray_ini)" "$QL_SANDBOX/settings.before" || ql_fail "the purge changed the user's settings"
ql_log "the whole test took $(( SECONDS - T0 )) s"
ql_log "pass"
