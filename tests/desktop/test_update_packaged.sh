#!/bin/bash
# A system package's build leaves updates to the package manager: its offer of a newer version
# (at start-up and from the tray, the same document) shows the notes and says that the update
# comes through the system's software updates, with "Don't ask again" (at start-up), "Later"
# and "Go to website" but no Install button; "Go to website" still opens the product page, and
# no installer is ever fetched or started. The same in French.

# shellcheck disable=SC2119  # optional arguments left out on purpose
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"
source "$(dirname "$0")/fixtures/tray_lib.sh"
source "$(dirname "$0")/fixtures/update_lib.sh"

packaged=$QL_UPDATE_TEST_DIR/build/quietlight-update-packaged
[[ -x $packaged ]] || ql_fail "no packaged update program $packaged (run the desktop.update_build test)"

update_desktop
# The update test program with the packaged build's update program in place of its own.
cp -a "$QL_UPDATE_TEST_DIR/stage" "$QL_SANDBOX/packaged"
install -m 0755 "$packaged" "$QL_SANDBOX/packaged/libexec/quietlight/quietlight-update"
# shellcheck disable=SC2034  # started by ql_app_start and tray_start
QL_APP=$QL_SANDBOX/packaged/bin/quietlight
update_record_browser
update_publish 1.0.1
update_server_start

# nothing_fetched: the site served no installer, none ran, the download folder holds none.
nothing_fetched() {
    ! grep -q 'QuietlightSetup.run' "$UPDATE_SERVER/logs/access.log" ||
        ql_fail "the installer was fetched: $(grep 'QuietlightSetup.run' "$UPDATE_SERVER/logs/access.log")"
    ql_assert test ! -e "$HOME/installer-ran"
    [[ -z $(find "$XDG_RUNTIME_DIR" -name 'QuietlightSetup*' 2>/dev/null) ]] ||
        ql_fail "an installer was written: $(find "$XDG_RUNTIME_DIR" -name 'QuietlightSetup*')"
}
# French notes: the version headings in blue (the French notes hold no colour of their own).
french_notes_rendered() {
    timeout 20 "$QL_IMPORT" -window "$1" "$QL_SANDBOX/offer.png" 2>/dev/null &&
        (( $("$QL_CONVERT" "$QL_SANDBOX/offer.png" -depth 8 txt:- 2>/dev/null | grep -c '#0000FF') >= 10 ))
}
# expect_packaged_offer TITLE BUTTONS SENTENCE SHOT [NOTES_CHECK]: the offer TITLE with these
# buttons, the package manager's sentence and the notes; a screenshot kept as SHOT.
expect_packaged_offer() {
    UPDATE_OFFER_WIN=$(update_wait_dialog "$1")
    local got
    got=$(update_buttons "$1")
    [[ $got == "$2" ]] || ql_fail "the offer's buttons are '$got', expected '$2'"
    update_says "$1" "$3"
    ql_wait_until 10 "${5:-update_notes_rendered}" "$UPDATE_OFFER_WIN" ||
        ql_fail "the release notes are not rendered as HTML"
    mkdir -p "$QL_ARTIFACTS"
    timeout 20 "$QL_IMPORT" -window "$UPDATE_OFFER_WIN" "$QL_ARTIFACTS/$4" 2>/dev/null || true
}
SENTENCE_EN="This update comes through your system's software updates."
SENTENCE_FR="Cette mise à jour arrive par les mises à jour logicielles de votre système."

# ---- at start-up: Don't ask again, Later, Go to website; the web page opens
update_ini 'auto_update=1'
ql_app_start
expect_packaged_offer "$OFFER" "Don't ask again|Later|Go to website" "$SENTENCE_EN" offer-startup-en.png
update_press "$OFFER" "Go to website"
ql_wait_until 15 test -s "$HOME/browser-opened" || ql_fail "no browser was started"
[[ $(<"$HOME/browser-opened") == "${UPDATE_BASE}en/software/quietlight/" ]] ||
    ql_fail "the browser was sent to $(<"$HOME/browser-opened")"
TRAY_ICON=$(ql_wait_tray_icon 30 quietlight) || ql_fail "no tray icon after the offer"
nothing_fetched

# ---- from the tray: Cancel and Go to website, nothing else; Return does not install
tray_choose "$TRAY_UPDATE_NOW"
expect_packaged_offer "$OFFER" "Cancel|Go to website" "$SENTENCE_EN" offer-now-en.png
timeout 10 xdotool windowactivate --sync "$UPDATE_OFFER_WIN" key Return
update_press "$OFFER" "Cancel"
ql_wait_until 10 ! ql_find_window "^$OFFER\$" --visible || ql_fail "Cancel did not close the offer"
ql_assert ql_app_running
nothing_fetched
tray_term

# ---- in French
OFFER_FR="Mise à jour du logiciel"
update_ini 'auto_update=0' 'lang_affichage=79'
tray_start
tray_choose "$TRAY_UPDATE_NOW"
expect_packaged_offer "$OFFER_FR" "Annuler|Aller sur le site" "$SENTENCE_FR" offer-now-fr.png french_notes_rendered
update_press "$OFFER_FR" "Annuler"
ql_wait_until 10 ! ql_find_window "^$OFFER_FR\$" --visible || ql_fail "Annuler did not close the offer"
nothing_fetched
tray_term
core_no_assertions
