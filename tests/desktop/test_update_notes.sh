#!/bin/bash
# The offer's release notes come from the update site and fetch nothing: notes that name a
# picture on a server that never answers, an endless picture and a local picture still bring
# the offer at once, with the notes' markup rendered; no server sees a request, the temporary
# folder stays as it was, and no local picture shows. A clicked https link opens in the
# user's browser; a clicked file:///etc/passwd link does nothing to the view.

# shellcheck disable=SC2119  # optional arguments left out on purpose
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"
source "$(dirname "$0")/fixtures/tray_lib.sh"
source "$(dirname "$0")/fixtures/update_lib.sh"

update_desktop
update_server_start

# The picture servers: one accepts and never answers, one never stops sending.
TRAPS=$QL_SANDBOX/traps
mkdir -p "$TRAPS"
ql_spawn traps "$QL_PYTHON" "$UPDATE_FIXTURES/update_image_traps.py" "$TRAPS"
ql_wait_until 10 test -s "$TRAPS/ports" || ql_fail "the picture servers did not start"
read -r STALLED ENDLESS <"$TRAPS/ports"
traps_untouched() { [[ ! -s $TRAPS/log ]]; }

update_record_browser

"$QL_CONVERT" -size 40x40 'xc:#00ff00' "$QL_SANDBOX/local.png" || ql_fail "cannot make a picture"
WEB_LINK=https://example.org/news
NOTES_EN="<ul><li><font color='#ff0000'>Dims every monitor</font></li></ul>
<p><img src='http://127.0.0.1:$STALLED/stalled.png'><img src='http://127.0.0.1:$ENDLESS/endless.png'>
<img src='file://$QL_SANDBOX/local.png'><img src='local.png'></p>
<p><a href='$WEB_LINK'><font color='#00c000'>News</font></a></p>
<p><a href='file:///etc/passwd'><font color='#c000c0'>Passwords</font></a></p>"
update_publish 1.0.1

tmp_bytes() { du -sb "$TMPDIR" | cut -f1; }
offer_pixels() {
    timeout 20 "$QL_IMPORT" -window "$UPDATE_OFFER_WIN" "$QL_SANDBOX/shot.png" 2>/dev/null &&
        "$QL_CONVERT" "$QL_SANDBOX/shot.png" -depth 8 txt:- 2>/dev/null | grep -c "$1"
}
# click_link RRGGBB: click the link whose text has that colour.
click_link() {
    local xy
    xy=$(ql_wait_output 10 "$QL_PYTHON" "$UPDATE_FIXTURES/ui_find_link.py" "$UPDATE_OFFER_WIN" "$1") ||
        ql_fail "the offer shows no link in #$1"
    # shellcheck disable=SC2086  # "X Y"
    timeout 10 xdotool mousemove --sync $xy click 1
}
browser_calls() { [[ -f $HOME/browser-opened ]] && wc -l <"$HOME/browser-opened" || echo 0; }

# ---- the start-up check: the offer comes at once, having fetched nothing
update_ini 'auto_update=1'
tmp_before=$(tmp_bytes)
_ql_now; started=$_QL_NOW
ql_app_start
ql_wait_window 15 "^$OFFER\$" --visible >/dev/null ||
    ql_fail "no offer within 15 s (picture servers: $(paste -sd, "$TRAPS/log" 2>/dev/null), temporary folder: $(( $(tmp_bytes) - tmp_before )) bytes more)"
_ql_now
ql_log "the offer came $(( (_QL_NOW - started) / 1000 )) ms after the start"
update_expect_offer "Don't ask again|Later|Go to website|Install update"
ql_assert traps_untouched
[[ $(tmp_bytes) == "$tmp_before" ]] ||
    ql_fail "the temporary folder grew by $(( $(tmp_bytes) - tmp_before )) bytes"
green=$(offer_pixels '#00FF00') || true
(( green == 0 )) || ql_fail "the local picture is shown ($green pixels)"

# ---- a web link goes to the browser; a file link does nothing
click_link 00c000
ql_wait_until 15 test -s "$HOME/browser-opened" || ql_fail "the https link reached no browser"
click_link c000c0
# The next click on the web link comes after the file link's: once it has reached the
# browser, the file link has had its effect, if any.
click_link 00c000
ql_wait_until 15 test "$(browser_calls)" -ge 2 ||
    ql_fail "the web link no longer opens after the file link (the view changed?)"
[[ $(sort -u "$HOME/browser-opened") == "$WEB_LINK" ]] ||
    ql_fail "the browser was asked to open: $(paste -sd' ' "$HOME/browser-opened")"
ql_assert update_notes_rendered "$UPDATE_OFFER_WIN"
(( $(offer_pixels '#C000C0') > 0 )) || ql_fail "the file link's page replaced the notes"
ql_assert traps_untouched

update_press "$OFFER" "Later"
TRAY_ICON=$(ql_wait_tray_icon 30 quietlight) || ql_fail "no tray icon after Later"
ql_assert traps_untouched
[[ $(tmp_bytes) == "$tmp_before" ]] || ql_fail "the temporary folder grew"
tray_term
core_no_assertions
