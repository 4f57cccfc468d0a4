#!/bin/bash
# French chosen in an English session: the offer of a check from the tray and the progress
# dialog of the download speak French to the last button, "Annuler" included (a stock
# button would show GTK's own label, in the session's language).

# shellcheck disable=SC2119  # optional arguments left out on purpose
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"
source "$(dirname "$0")/fixtures/tray_lib.sh"
source "$(dirname "$0")/fixtures/update_lib.sh"

update_desktop
# A download slow enough to read its dialog.
installer=$(update_installer)
head -c $(( 4 << 20 )) /dev/zero | tr '\0' '#' | fold -w 79 >>"$installer"
update_publish 1.0.1
HTTPS_DOWNLOAD_RATE=256k update_server_start

OFFER_FR="Mise à jour du logiciel"
PROGRESS_FR="Mise à jour"
[[ $LANG != fr* ]] || ql_fail "the session must not be French (LANG=$LANG)"
update_ini 'auto_update=0' 'lang_affichage=79'
tray_start

tray_choose "$TRAY_UPDATE_NOW"
update_wait_dialog "$OFFER_FR" >/dev/null
got=$(update_buttons "$OFFER_FR")
[[ $got == "Annuler|Aller sur le site|Installer la mise à jour" ]] ||
    ql_fail "the offer's buttons are '$got'"

update_press "$OFFER_FR" "Installer la mise à jour"
progress=$(update_wait_dialog "$PROGRESS_FR")
got=$(update_buttons "$PROGRESS_FR")
[[ $got == "Annuler" ]] || ql_fail "the progress dialog's buttons are '$got'"
update_press "$PROGRESS_FR" "Annuler"
ql_wait_until 10 tray_gone "$progress" || ql_fail "the progress dialog stayed after Annuler"
ql_assert ql_app_running
ql_assert test ! -e "$HOME/installer-ran"

tray_term
core_no_assertions
