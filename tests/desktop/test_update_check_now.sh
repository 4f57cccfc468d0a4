#!/bin/bash
# "Check for Update Now..." from the tray reports every outcome: "No update available.", the
# error naming the update site when it cannot be reached, or the offer with three buttons
# ("Cancel" second, no "Don't ask again"). "Cancel" changes nothing; "Go to website" opens
# the product page of the display language. The program keeps running throughout.

# shellcheck disable=SC2119  # optional arguments left out on purpose
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"
source "$(dirname "$0")/fixtures/tray_lib.sh"
source "$(dirname "$0")/fixtures/update_lib.sh"

update_desktop
update_server_start

update_record_browser

check_now() { tray_choose "$TRAY_UPDATE_NOW"; }

tray_start

# ---- nothing newer
update_document "<root><update version='1.0.0 Beta'><en>this one</en></update><update version='0.9.0'/></root>"
check_now
update_box "Quietlight - Update" Information "No update available."
ql_assert ql_app_running

# ---- the site cannot be reached: the error names it
update_server_stop
check_now
update_box "Quietlight - Update Error" Error $'Unable to reach the Internet server.\n'"$UPDATE_BASE"$'\n\nTry later.'
ql_assert ql_app_running
update_server_start

# ---- a newer version: three buttons, Cancel does nothing
update_publish 1.0.1
check_now
update_expect_offer "Cancel|Go to website|Install update"
update_press "$OFFER" "Cancel"
ql_wait_until 10 ! ql_find_window "^$OFFER\$" --visible || ql_fail "Cancel did not close the offer"
ql_assert ql_app_running
ql_assert test ! -e "$HOME/installer-ran"

# ---- "Go to website" opens the product page
check_now
update_expect_offer "Cancel|Go to website|Install update"
update_press "$OFFER" "Go to website"
ql_wait_until 15 test -s "$HOME/browser-opened" || ql_fail "no browser was started"
[[ $(<"$HOME/browser-opened") == "${UPDATE_BASE}en/software/quietlight/" ]] ||
    ql_fail "the browser was sent to $(<"$HOME/browser-opened")"
ql_assert ql_app_running
ql_assert test ! -e "$HOME/installer-ran"

tray_term
core_no_assertions
