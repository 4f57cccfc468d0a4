#!/bin/bash
# The interface language. French chosen in the file gives French menus, prompts, error box and
# about box, their buttons included, whatever the system locale, and the file keeps it; a stored French variant is
# French and saved as French, any other stored code is English; with none chosen the system's
# language decides. Switching from the menu shows at the next opening and in the icon's
# tooltip at once (both ways, as a start in that language shows it), without a restart, and
# is kept. With the catalog files missing, French still checks "Français" and gives the French
# about text and help book. A damaged catalog (a plural expression 200,000 deep, an empty
# file) is skipped with a line on stderr: the program starts, its texts stay English, no box.

source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/tray_lib.sh"
source "$(dirname "$0")/fixtures/ui_lib.sh"

ui_need
locale -a | grep -ix 'fr_FR.utf8' >/dev/null ||
    ql_skip "the fr_FR.UTF-8 locale is not installed (tools/install-deps.sh --test makes it)"
ql_desktop_start --tray --wm
ui_a11y_start

# quit_and_expect CODE: Quit from the menu; the program ends and the file holds CODE.
quit_and_expect() {
    local rc=0
    tray_choose "$TRAY_QUIT"
    ql_app_wait_exit 15 || rc=$?
    (( rc == 0 )) || ql_fail "Quit: the program ended with status $rc (124: still running)"
    tray_expect_ini NPrefs lang_affichage "$1"
}

# expect_french_prompt_buttons: the delay prompt's buttons read OK and Annuler; Escape closes it.
expect_french_prompt_buttons() {
    local title="Quietlight - Régler le délai" win
    tray_choose "$TRAY_SET_DELAY"
    win=$(ui_dialog "$title") || ql_fail "no '$title' prompt"
    ui_expect_dialog "$title" "button	OK" "button	Annuler"
    xdotool key Escape
    ql_wait_until 10 tray_gone "$win" || ql_fail "the prompt did not close"
}

# ---- French in the file, the system in English (LANG=C)
tray_write_ini '[NPrefs]' 'lang_affichage=79'
ui_start
ui_expect_menu fr francais
# The tooltip of a start in French, to compare with the one after a switch.
TOOLTIP_FR=$(ui_tooltip)

# The delay prompt, its error box and their captions.
prompt_title="Quietlight - Régler le délai"
tray_choose "$TRAY_SET_DELAY"
prompt=$(ui_dialog "$prompt_title") || ql_fail "no '$prompt_title' prompt"
ui_expect_dialog "$prompt_title" "label	Délai en secondes (10-3600)${NB}:" "button	OK" "button	Annuler"
xdotool key --delay 40 ctrl+a BackSpace 9 Return
box=$(ui_dialog Erreur) || ql_fail "no 'Erreur' box after a refused delay"
ui_expect_dialog @alert "label	Vous devez indiquer un nombre entier compris entre 10 et 3600" "button	OK"
xdotool key Return
ql_wait_until 10 tray_gone "$box" || ql_fail "the error box did not close"
ql_wait_until 10 _tray_mapped_focused "$prompt" || ql_fail "the prompt did not come back"
xdotool key Escape
ql_wait_until 10 tray_gone "$prompt" || ql_fail "the prompt did not close"

tray_choose "$TRAY_SET_OPACITY"
prompt=$(ui_dialog "Quietlight - Régler l’opacité") || ql_fail "no French opacity prompt"
ui_expect_dialog "Quietlight - Régler l’opacité" "label	Opacité (100-255)${NB}:" "button	OK" "button	Annuler"
xdotool key Escape
ql_wait_until 10 tray_gone "$prompt" || ql_fail "the opacity prompt did not close"

# The about box: the toolkit's own texts come from its catalog, the description is the
# program's French one.
tray_choose "$TRAY_ABOUT"
about=$(ui_dialog "À propos de Quietlight") || ql_fail "no French about box"
ui_expect_dialog "À propos de Quietlight" "label	$UI_FR_DESCRIPTION" "toggle	Développeurs" \
    "label	Copyright © 2026 Le projet Quietlight" "label	Le projet Quietlight\\nRéalisé avec wxWidgets\\n" "button	OK"
xdotool key Escape
ql_wait_until 10 tray_gone "$about" || ql_fail "the about box did not close"
quit_and_expect 79

# ---- a stored French variant (Luxembourg in the stored numbering) is French, saved as 79;
# a stored code of no supported language is English, saved as 57.
tray_write_ini '[NPrefs]' 'lang_affichage=82'
ui_start
ui_expect_menu fr francais
quit_and_expect 79

tray_write_ini '[NPrefs]' 'lang_affichage=3'
ui_start
ui_expect_menu en english
quit_and_expect 57

# ---- none chosen: the system's language decides
tray_write_ini '[NPrefs]' 'lang_affichage=0'
LANG=fr_FR.UTF-8 ui_start
ui_expect_menu fr francais
expect_french_prompt_buttons
quit_and_expect 79

tray_write_ini '[NPrefs]' 'lang_affichage=0'
ui_start
ui_expect_menu en english
TOOLTIP_EN=$(ui_tooltip)
[[ $TOOLTIP_EN != "$TOOLTIP_FR" ]] || ql_fail "the English and the French tooltips look the same: $TOOLTIP_EN"

# ---- switching from the menu: the next opening is in the new language, and the file holds
# the choice at once.
lang_in_file() { [[ $(tray_ini_value NPrefs lang_affichage) == "$1" ]]; }
switch_to() {
    ui_choose_language "$1"
    ql_wait_until 5 lang_in_file "$2" ||
        ql_fail "choosing $1 did not store $2 at once (the file has $(tray_ini_value NPrefs lang_affichage || echo nothing))"
}
expect_tooltip() {
    local got
    got=$(ui_tooltip)
    [[ $got == "$2" ]] || ql_fail "after a switch to $1 the tooltip is not the one of a start in $1 ($got, expected $2)"
}
switch_to francais 79
ui_expect_menu fr francais
expect_tooltip French "$TOOLTIP_FR"
expect_french_prompt_buttons
switch_to english 57
ui_expect_menu en english
expect_tooltip English "$TOOLTIP_EN"
switch_to francais 79
ui_expect_menu fr francais
tray_term
tray_expect_ini NPrefs lang_affichage 79
[[ -z $(ui_app_errors) ]] || ql_fail "the program reported: $(ui_app_errors)"

# ---- the catalog files missing, French chosen: the labels stay English, but "Français" is
# checked, and the texts the program holds itself are French.
bare=$(ui_copy_program "$TMPDIR/bare" bin/quietlightHelp_en.htb bin/quietlightHelp_fr.htb)
QL_APP=$bare ui_start
ui_expect_menu en francais
tray_choose "$TRAY_ABOUT"
about=$(tray_dialog "About Quietlight") || ql_fail "no about box without catalogs"
ui_expect_dialog "About Quietlight" "label	$UI_FR_DESCRIPTION" "toggle	Developers"
xdotool key Escape
ql_wait_until 10 tray_gone "$about" || ql_fail "the about box did not close"
tray_choose "$TRAY_HELP"
help=$(ql_wait_window 15 '^Aide de Quietlight$' --visible) ||
    ql_fail "the French help book is not the one shown (windows: $(ql_window_stack | tr '\n' '|'))"
quit_and_expect 79

# ---- damaged catalogs, French chosen: the program's own with a plural expression 200,000
# deep, and an empty one. Each is skipped in one line; the tray icon comes, the menu is in
# English with "Français" checked, no box shows, and SIGTERM ends it.
fr=share/locale/fr/LC_MESSAGES
damaged=$(ui_copy_program "$TMPDIR/damaged" "$fr/wx_fr.mo" "$fr/nlibwx_fr.mo")
"$QL_PYTHON" - "$TMPDIR/damaged/$fr/Quietlight_fr.mo" <<'PY'
import struct, sys
header = b"Plural-Forms: nplurals=2; plural=" + b"(" * 200000 + b"n != 1" + b")" * 200000 + b";\n"
strings = [(b"", header), (b"Quit", b"Quitter")]
table_end = 28 + 16 * len(strings)
data, originals, translations = b"", [], []
for column, table in ((0, originals), (1, translations)):
    for entry in strings:
        table.append((len(entry[column]), table_end + len(data)))
        data += entry[column] + b"\0"
with open(sys.argv[1], "wb") as out:
    out.write(struct.pack("<7I", 0x950412de, 0, len(strings), 28, 28 + 8 * len(strings), 0, 0))
    for length, offset in originals + translations:
        out.write(struct.pack("<2I", length, offset))
    out.write(data)
PY
: >"$TMPDIR/damaged/$fr/nwx_fr.mo"
QL_APP=$damaged ui_start
# The program's own labels are English; the stock ones (Help, Quit) come from the sound
# toolkit catalog.
tray_open_menu
menu=$(ui_menu_items) || ql_fail "cannot read the tray menu"
tray_close_menus
[[ $menu == *$'\nDim Now\t-\n'* && $menu == *$'\nFrançais\tchecked\n'* && $menu == *$'\nQuitter\t-'* ]] ||
    ql_fail "the menu with a damaged catalog reads: $menu"
ui_expect_no_error_window
errors=$(ui_app_errors)
[[ $(wc -l <<<"$errors") == 2 &&
   $errors == *"catalog $TMPDIR/damaged/$fr/Quietlight_fr.mo is skipped: its plural expression"* &&
   $errors == *"catalog $TMPDIR/damaged/$fr/nwx_fr.mo is skipped: it is too short"* ]] ||
    ql_fail "not one line for each damaged catalog: $errors"
tray_term
