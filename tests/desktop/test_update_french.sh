#!/bin/bash
# French chosen in an English session: the offer of a check from the tray and the progress
# dialog of the download speak French to the last button, "Annuler" included (a stock
# button would show GTK's own label, in the session's language). The offer opens in the
# middle of the screen, its release notes as wide as the dialog, however wide the French
# texts make it.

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
offer=$(update_wait_dialog "$OFFER_FR")
got=$(update_buttons "$OFFER_FR")
[[ $got == "Annuler|Aller sur le site|Installer la mise à jour" ]] ||
    ql_fail "the offer's buttons are '$got'"
# Centred on the screen below the panel (the work area), within the window manager's frame;
# the notes box spans the dialog but for its margins.
read -r wx wy ww wh <<<"$(ql_window_geometry "$offer")"
read -r ax ay aw ah <<<"$(xprop -root _NET_WORKAREA | grep -o '[0-9]\+, [0-9]\+, [0-9]\+, [0-9]\+' | head -1 | tr -d ,)"
dx=$(( wx + ww / 2 - ax - aw / 2 )) dy=$(( wy + wh / 2 - ay - ah / 2 ))
(( ${dx#-} <= 24 && ${dy#-} <= 24 )) ||
    ql_fail "the offer at $wx,$wy (${ww}x$wh) is not centred in the work area $ax,$ay (${aw}x$ah)"
read -r nx ny nw nh <<<"$(timeout 30 "$QL_PYTHON" "$UPDATE_FIXTURES/update_dialog.py" "$(update_wait_pid)" "$OFFER_FR" notes 15)" ||
    ql_fail "cannot find the offer's notes box"
(( nx >= wx && nx + nw <= wx + ww && nw >= ww - 16 )) ||
    ql_fail "the notes box (${nw} px wide at $nx) does not span the offer (${ww} px wide at $wx)"
mkdir -p "$QL_ARTIFACTS"
ql_screenshot "$QL_ARTIFACTS/offer-fr.png" || ql_log "no screenshot of the offer"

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
