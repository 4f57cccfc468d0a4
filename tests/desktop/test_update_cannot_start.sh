#!/bin/bash
# An update program that is missing, not executable, or damaged (not a program the system runs):
# "Check for Update Now..." says so in a message box, in English and in French, with one line
# on stderr; a damaged file is never run by a shell instead. The program goes on, and Quit ends
# it. A help viewer that cannot run is told the same way.

# shellcheck disable=SC2119  # optional arguments left out on purpose
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"
source "$(dirname "$0")/fixtures/tray_lib.sh"
source "$(dirname "$0")/fixtures/update_lib.sh"

update_desktop
# A copy of the installed tree, whose helper programs each row breaks.
TREE=$QL_SANDBOX/tree
mkdir -p "$TREE"
cp -R -- "$QL_UPDATE_TEST_DIR/stage/." "$TREE/"
QL_APP=$TREE/bin/quietlight
HELPERS=$TREE/libexec/quietlight
MARK=$HOME/run-by-a-shell

# break_helper NAME HOW: the helper NAME made missing, not-executable or damaged (a text that a
# shell would run: it makes $MARK, then is no script at all).
break_helper() {
    local file=$HELPERS/$1
    rm -f -- "$file"
    case $2 in
        missing) ;;
        not-executable) printf '\177ELF' >"$file"; chmod 0644 "$file" ;;
        damaged) printf 'touch "%s"\n(\n' "$MARK" >"$file"; chmod 0755 "$file" ;;
    esac
}

# expect_box KIND TEXT: the program's message box says TEXT; Return closes it.
expect_box() {
    local box
    box=$(update_wait_dialog "$1")
    timeout 30 "$QL_PYTHON" "$CORE_FIXTURES/core_dialog_text.py" "$QL_APP_PID" Error "$2" 15 ||
        ql_fail "the box does not say: $2"
    ql_screenshot "${QL_SHOT_DIR:-$QL_SANDBOX}/box-$ROW.png"
    timeout 10 xdotool windowactivate --sync "$box" key Return
    ql_wait_until 10 tray_gone "$box" || ql_fail "the box did not close"
}

EN_UPDATE="the update program"
FR_UPDATE="le programme de mise à jour"
# ROW|LANGUAGE|HELPER|HOW|MENU ENTRY|BOX TITLE|TEXT (%s: the file named in it)
while IFS='|' read -r ROW language helper how entry title text; do
    [[ -n $ROW ]] || continue
    ql_log "---- $ROW"
    break_helper "$helper" "$how"
    named=$HELPERS/$helper
    [[ $how == missing ]] && named=$helper
    update_ini "lang_affichage=$language" 'auto_update=0'
    tray_start
    tray_choose "${!entry}"
    # shellcheck disable=SC2059  # the row's text is the format
    expect_box "$title" "$(printf "$text" "$named")"
    ql_wait_until 5 grep -q "^quietlight: .*$helper" "$(ql_app_stderr)" ||
        ql_fail "no line on stderr"
    ! grep -q 'Syntax error\|not found' "$(ql_app_stderr)" ||
        ql_fail "a shell ran the file: $(grep 'Syntax error\|not found' "$(ql_app_stderr)")"
    ql_assert test ! -e "$MARK"
    ql_assert ql_app_running
    tray_choose "$TRAY_QUIT"
    rc=0
    ql_app_wait_exit 10 || rc=$?
    (( rc == 0 )) || ql_fail "Quit: status $rc"
    cp -- "$QL_UPDATE_TEST_DIR/stage/libexec/quietlight/$helper" "$HELPERS/$helper"
done <<EOF_ROWS
missing|57|quietlight-update|missing|TRAY_UPDATE_NOW|Error|Cannot start $EN_UPDATE:\n%s\n\nThe file is missing.\n\nInstalling Quietlight again should repair it.
not-executable|57|quietlight-update|not-executable|TRAY_UPDATE_NOW|Error|Cannot start $EN_UPDATE:\n%s\n\nThe system does not allow the file to run.\n\nInstalling Quietlight again should repair it.
damaged|57|quietlight-update|damaged|TRAY_UPDATE_NOW|Error|Cannot start $EN_UPDATE:\n%s\n\nThe file is not a program: it may be damaged.\n\nInstalling Quietlight again should repair it.
damaged-fr|79|quietlight-update|damaged|TRAY_UPDATE_NOW|Erreur|Impossible de démarrer $FR_UPDATE :\n%s\n\nLe fichier n’est pas un programme : il est peut-être endommagé.\n\nRéinstaller Quietlight devrait y remédier.
help-damaged|57|quietlight-help|damaged|TRAY_HELP|Error|Cannot start the help viewer:\n%s\n\nThe file is not a program: it may be damaged.\n\nInstalling Quietlight again should repair it.
help-missing-fr|79|quietlight-help|missing|TRAY_HELP|Erreur|Impossible de démarrer la visionneuse d’aide :\n%s\n\nLe fichier est absent.\n\nRéinstaller Quietlight devrait y remédier.
EOF_ROWS
core_no_assertions
