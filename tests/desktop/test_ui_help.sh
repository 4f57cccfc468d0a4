#!/bin/bash
# "Help" opens the help frame on the book of the language in force; choosing it again brings
# the same frame forward; a web link goes to the default browser while the page stays; closed
# and opened again, links still go out. Switching the language with the frame open closes it
# without error, and the next "Help" shows the other book. The viewer's settings are kept in
# the program's file. With no book beside the executable, "Help" opens an empty frame and
# reports nothing. The frame is a program of its own (quietlight-help), one at a time: killed,
# the program goes on and says so in one line; Quit or a session end ends it within a second.

source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/tray_lib.sh"
source "$(dirname "$0")/fixtures/ui_lib.sh"

ui_need
ql_desktop_start --tray --wm
ui_a11y_start
ui_browser_recorder

EN_TITLE='Quietlight Help'
FR_TITLE='Aide de Quietlight'

count_lines() { if [[ -z $1 ]]; then echo 0; else wc -l <<<"$1"; fi; }

# help_viewers: the help viewer programs the program runs, one pid a line.
help_viewers() { pgrep -P "$QL_APP_PID" -x quietlight-help || true; }

app_reported() { [[ -n $(ui_app_errors) ]]; }

# gone PID: the process has ended (a zombie counts as ended).
gone() { ! ps -o stat= -p "$1" | grep -qv '^Z'; }

# open_help TITLE: choose Help; exactly one window titled TITLE shows, from one viewer program;
# its id in HELP, the viewer's pid in VIEWER.
open_help() {
    tray_choose "$TRAY_HELP"
    HELP=$(ql_wait_output 15 ui_titled "$1") || ql_fail "Help did not show '$1'"
    [[ $(count_lines "$HELP") == 1 ]] || ql_fail "more than one help frame: $HELP"
    VIEWER=$(help_viewers)
    [[ $(count_lines "$VIEWER") == 1 ]] || ql_fail "not one help viewer running: '$VIEWER'"
}

# expect_laid_out_quietly: GTK said nothing of the help frame's parts squeezed below zero (a
# scroll bar, the toolbar, the tab row) since the program started.
expect_laid_out_quietly() {
    if grep -a 'gtk_box_gadget_distribute\|Negative content' "$QL_APP_ERR"; then
        ql_fail "GTK laid the help frame out too small for its parts"
    fi
}

close_help() {
    timeout 10 xdotool windowactivate --sync "$HELP" key alt+F4
    ql_wait_until 10 tray_gone "$HELP" || ql_fail "the help frame did not close"
}

# click_first_link N: click the page's first link (the web site); the browser gets it as its
# Nth address and the help page stays where it was.
click_first_link() {
    local title xy x y
    title=$(xdotool getwindowname "$HELP")
    xy=$(ql_wait_output 10 "$QL_PYTHON" "$UI_FIXTURES/ui_find_link.py" "$HELP") ||
        ql_fail "no link seen in the help frame"
    read -r x y <<<"$xy"
    xdotool mousemove --sync "$x" "$y" click 1
    ui_expect_browser "$1" "http://www.quietlight.org/"
    [[ $(xdotool getwindowname "$HELP") == "$title" ]] ||
        ql_fail "the help frame left its page: now '$(xdotool getwindowname "$HELP")'"
}

# ---- English: the English book, its contents page
ui_start
open_help "$EN_TITLE"
first=$HELP
first_viewer=$VIEWER

# Covered by another window, "Help" brings the same frame forward.
ql_spawn cover xmessage -geometry 1000x700+0+0 -name cover "covering the help frame"
ql_wait_window 10 '^cover$' --visible >/dev/null || ql_fail "the covering window did not show"
ql_wait_until 10 ! ql_window_is_topmost "$first" >/dev/null ||
    ql_fail "the help frame is not covered"
open_help "$EN_TITLE"
[[ $HELP == "$first" ]] || ql_fail "a second help frame opened ($HELP besides $first)"
[[ $VIEWER == "$first_viewer" ]] || ql_fail "a second viewer started ($VIEWER after $first_viewer)"
ql_wait_until 10 ql_window_is_topmost "$first" >/dev/null ||
    ql_fail "the help frame did not come forward: $(ql_window_is_topmost "$first" || true)"
ql_process_stop cover || true   # ends by SIGTERM

click_first_link 1

# Closed and opened again: a new frame whose links still go out.
close_help
open_help "$EN_TITLE"
click_first_link 2
expect_laid_out_quietly

# ---- switching to French with the frame open closes it, without error
ui_choose_language francais
ql_wait_until 10 tray_gone "$HELP" || ql_fail "the help frame stayed open after the switch"
ql_assert ql_app_running
ui_expect_no_error_window
open_help "$FR_TITLE"
click_first_link 3

# Every name of the French index shows, accented ones included, as the book writes them, in
# the order French sorts them (the system's French collation: "À propos" among the A's, not
# after "Suspendre").
index_names() {
    "$QL_PYTHON" - "$QL_PREFIX/bin/quietlightHelp_fr.htb" <<'PY'
import locale, re, sys, zipfile
text = zipfile.ZipFile(sys.argv[1]).read("index.hhk").decode("utf-8")
locale.setlocale(locale.LC_COLLATE, "fr_FR.UTF-8")
names = re.findall(r'<param name="Name" value="([^"]*)">', text)
print("\n".join(sorted(names, key=locale.strxfrm)))
PY
}
locale -a | grep -ix 'fr_FR.utf8' >/dev/null ||
    ql_skip "the fr_FR.UTF-8 locale is not installed (tools/install-deps.sh --test makes it)"
want=$(index_names)
[[ $(wc -l <<<"$want") -ge 10 && $want == *"Opacité"* ]] || ql_fail "the French index reads oddly: $want"
index_rows_are() { [[ $(_ui_read rows "$VIEWER" "$FR_TITLE") == "$want" ]]; }
ql_wait_until 10 index_rows_are ||
    ql_fail "the French index shows:"$'\n'"$(_ui_read rows "$VIEWER" "$FR_TITLE")"$'\n'"the book has, in French order:"$'\n'"$want"

# A first opening lays everything out at its real size: GTK says nothing of a tab row that does
# not fit, of scroll bars or a toolbar squeezed below zero (the pages not yet shown, the
# window's provisional size before the window manager's).
read -r width height < <(xdotool getwindowgeometry --shell "$HELP" | awk -F= '/^WIDTH/ { w = $2 } /^HEIGHT/ { h = $2 } END { print w, h }')
ql_log "the help frame opens at ${width}x${height}"
expect_laid_out_quietly
close_help

# The viewer's settings went to the program's file, under the toolkit's group.
tray_term
grep -qx '\[wxWindows/wxHtmlHelpController\]' "$(tray_ini)" ||
    ql_fail "no viewer settings in $(tray_ini)"
[[ -z $(ui_app_errors) ]] || ql_fail "the program reported: $(ui_app_errors)"

# ---- the viewer killed: the program goes on and says so in one line; Help opens it again
ui_start
open_help "$FR_TITLE"
kill -KILL "$VIEWER"
ql_wait_until 10 tray_gone "$HELP" || ql_fail "the killed viewer's frame stayed"
ql_wait_until 10 app_reported || ql_fail "the program said nothing of the killed viewer"
ql_assert ql_app_running
open_help "$FR_TITLE"
[[ $(ui_app_errors) == "quietlight: the help viewer "*" ended by signal 9"* &&
   $(ui_app_errors | wc -l) == 1 ]] || ql_fail "not one line about the killed viewer: $(ui_app_errors)"

# ---- the frame open at Quit: the program ends cleanly all the same, and the viewer with it
tray_choose "$TRAY_QUIT"
rc=0
ql_app_wait_exit 15 || rc=$?
(( rc == 0 )) || ql_fail "Quit with the help frame open: status $rc (124: still running)"
ql_wait_until 1 gone "$VIEWER" || ql_fail "the viewer still runs a second after the program ended"
[[ $(ui_app_errors | wc -l) == 1 ]] || ql_fail "the program reported: $(ui_app_errors)"

# ---- a session end with the frame open ends both; the viewer's settings are saved on the way
sed -i '/^\[wxWindows\/wxHtmlHelpController\]/,$d' "$(tray_ini)"
ui_start
open_help "$FR_TITLE"
tray_term
ql_wait_until 1 gone "$VIEWER" || ql_fail "the viewer still runs a second after the session's end"
grep -qx '\[wxWindows/wxHtmlHelpController\]' "$(tray_ini)" ||
    ql_fail "the viewer ended by the session wrote no settings in $(tray_ini)"
grep -q '^lang_affichage=79$' "$(tray_ini)" || ql_fail "the program's own settings are lost: $(cat "$(tray_ini)")"
[[ -z $(ui_app_errors) ]] || ql_fail "the program reported: $(ui_app_errors)"

# ---- no book beside the executable: an empty frame, and no error
tray_write_ini '[NPrefs]' 'lang_affichage=57'
QL_APP=$(ui_copy_program "$TMPDIR/nobook") ui_start
tray_choose "$TRAY_HELP"
HELP=$(ql_wait_window 15 '^Help' --visible) || ql_fail "Help opened no frame without a book"
if ql_wait_until 2 ql_find_window '^Quietlight Help$' --visible >/dev/null; then
    ql_fail "a page shows without a book: $(xdotool getwindowname "$HELP")"
fi
ui_expect_no_error_window
ql_assert ql_app_running
close_help
tray_term
[[ -z $(ui_app_errors) ]] || ql_fail "the program reported: $(ui_app_errors)"

# make_book FILE ENTRIES: a book whose default page and ENTRIES contents entries name a page
# it does not hold.
make_book() {
    "$QL_PYTHON" - "$1" "$2" <<'PY'
import sys, zipfile
entry = ('<li><object type="text/sitemap"><param name="Name" value="Gone">'
         '<param name="Local" value="gone.html"></object>\n')
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as book:
    book.writestr("book.hhp", "[OPTIONS]\nTitle=Broken Help\nDefault topic=gone.html\n"
                              "Contents file=book.hhc\nIndex file=book.hhk\n")
    book.writestr("book.hhc", "<ul>\n" + entry * int(sys.argv[2]) + "</ul>\n")
    book.writestr("book.hhk", "<ul>\n" + entry + "</ul>\n")
PY
}

# ---- a book naming missing pages: Help opens, and no error box comes, then or a little later
broken=$(ui_copy_program "$TMPDIR/broken")
make_book "$TMPDIR/broken/bin/quietlightHelp_en.htb" 3
QL_APP=$broken ui_start
tray_choose "$TRAY_HELP"
HELP=$(ql_wait_window 15 '^Help' --visible) || ql_fail "Help opened no frame for a book with missing pages"
if ql_wait_until 3 ui_error_window_shows; then ql_fail "an error box shows for a missing help page"; fi
ql_assert ql_app_running
close_help
tray_term

# ---- a book of 200,000 contents entries: the tray icon comes as soon as ever, the book is
# refused in one line, and Help opens an empty frame.
huge=$(ui_copy_program "$TMPDIR/huge")
make_book "$TMPDIR/huge/bin/quietlightHelp_en.htb" 200000
QL_APP=$huge ql_app_start
# shellcheck disable=SC2034  # read by tray_choose
TRAY_ICON=$(ql_wait_tray_icon 8 quietlight) || ql_fail "no tray icon within 8 s with a huge help book"
tray_choose "$TRAY_HELP"
HELP=$(ql_wait_window 15 '^Help' --visible) || ql_fail "Help opened no frame with a refused book"
[[ $(ui_app_errors) == "quietlight: the help book $TMPDIR/huge/bin/quietlightHelp_en.htb is not used: "* &&
   $(ui_app_errors | wc -l) == 1 ]] || ql_fail "not one line about the huge book: $(ui_app_errors)"
ui_expect_no_error_window
close_help
tray_term
