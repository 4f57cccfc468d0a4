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
# offer_pixels RRGGBB...: how many pixels of the offer have exactly each colour, on one line.
offer_pixels() {
    timeout 20 "$QL_IMPORT" -window "$UPDATE_OFFER_WIN" "$QL_SANDBOX/shot.png" 2>/dev/null || return 1
    "$QL_CONVERT" "$QL_SANDBOX/shot.png" -depth 8 -format %c histogram:info:- 2>/dev/null |
        awk -v colours="$*" '
            BEGIN { n = split(toupper(colours), want, " ") }
            { count[toupper($3)] += $1 }
            END { for (i = 1; i <= n; i++) printf "%d%s", count["#" want[i]], (i < n ? " " : "\n") }'
}
# link_at RRGGBB: "X Y" of the link whose text has that colour.
link_at() { ql_wait_output 10 "$QL_PYTHON" "$UPDATE_FIXTURES/ui_find_link.py" "$UPDATE_OFFER_WIN" "$1"; }
# shellcheck disable=SC2086  # "X Y"
click_at() { timeout 10 xdotool mousemove --sync $1 click 1; }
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
UPDATE_OFFER_WIN=$(update_wait_dialog "$OFFER")
ql_wait_until 10 update_notes_rendered "$UPDATE_OFFER_WIN" ||
    ql_fail "the release notes are not rendered as HTML (no red text in the offer)"
ql_assert traps_untouched
[[ $(tmp_bytes) == "$tmp_before" ]] ||
    ql_fail "the temporary folder grew by $(( $(tmp_bytes) - tmp_before )) bytes"
green=$(offer_pixels 00FF00) || ql_fail "cannot read the offer's pixels"
(( green == 0 )) || ql_fail "the local picture is shown ($green pixels)"

# ---- a web link goes to the browser; a file link does nothing
web=$(link_at 00c000) || ql_fail "the offer shows no web link"
file=$(link_at c000c0) || ql_fail "the offer shows no file link"
click_at "$web"
ql_wait_until 15 test -s "$HOME/browser-opened" || ql_fail "the https link reached no browser"
click_at "$file"
# The next click on the web link comes after the file link's: once it has reached the
# browser, the file link has had its effect, if any.
click_at "$web"
ql_wait_until 15 test "$(browser_calls)" -ge 2 ||
    ql_fail "the web link no longer opens after the file link (the view changed?)"
[[ $(sort -u "$HOME/browser-opened") == "$WEB_LINK" ]] ||
    ql_fail "the browser was asked to open: $(paste -sd' ' "$HOME/browser-opened")"
read -r red magenta < <(offer_pixels FF0000 C000C0) || ql_fail "cannot read the offer's pixels"
(( red > 0 && magenta > 0 )) ||
    ql_fail "the notes are gone from the view ($red red, $magenta link pixels)"
ql_assert traps_untouched

update_press "$OFFER" "Later"
TRAY_ICON=$(ql_wait_tray_icon 30 quietlight) || ql_fail "no tray icon after Later"
ql_assert traps_untouched
[[ $(tmp_bytes) == "$tmp_before" ]] || ql_fail "the temporary folder grew"
tray_term
core_no_assertions
