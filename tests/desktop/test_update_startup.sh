#!/bin/bash
# The quiet update check at start-up: with "Check for Update at Startup" on and a newer version
# on the update site, the offer comes before any tray icon, with four buttons ("Later"
# second), the heading, the version line and the release notes rendered as HTML. "Later"
# goes on to the tray; "Don't ask again" goes on too and turns the check off for good, in the
# per-user file at once. With the site down the start shows nothing but the tray icon; with
# the check off the site is not even asked. A session that ends while the site stalls ends the
# program at once, with the settings written and nothing left in the private folder.

# shellcheck disable=SC2119  # optional arguments left out on purpose
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"
source "$(dirname "$0")/fixtures/tray_lib.sh"
source "$(dirname "$0")/fixtures/update_lib.sh"

update_desktop
update_server_start
update_publish 1.0.1 1.0.0

no_tray_icon() { ! ql_tray_icon_window quietlight >/dev/null; }

# ---- "Later": the offer first, then the tray; the setting stays on
update_ini 'auto_update=1'
ql_app_start
update_expect_offer "Don't ask again|Later|Go to website|Install update"
ql_assert no_tray_icon
update_press "$OFFER" "Later"
TRAY_ICON=$(ql_wait_tray_icon 30 quietlight) || ql_fail "no tray icon after Later"
ql_assert ! ql_find_window "^$OFFER\$" --visible
tray_term
tray_expect_ini NPrefs auto_update 1

# ---- "Don't ask again": the tray comes, and the check is off from now on
ql_app_start
update_expect_offer "Don't ask again|Later|Go to website|Install update"
update_press "$OFFER" "Don't ask again"
TRAY_ICON=$(ql_wait_tray_icon 30 quietlight) || ql_fail "no tray icon after Don't ask again"
# In the file while the program runs: a crash or a kill must not bring the offer back.
tray_expect_ini NPrefs auto_update 0
tray_term
tray_expect_ini NPrefs auto_update 0
requests() { update_document_requests; }
before=$(requests)
tray_start
# Nothing may come: give a late window a few seconds to show.
if ql_wait_until 3 core_foreign_windows >/dev/null; then
    ql_fail "a window appeared with the check off: $(core_foreign_windows)"
fi
[[ $(requests) == "$before" ]] || ql_fail "the update site was asked with the check off"
tray_term

# ---- the site down: nothing is shown, the tray comes
update_server_stop
update_ini 'auto_update=1'
tray_start
if ql_wait_until 3 core_foreign_windows >/dev/null; then
    ql_fail "a window appeared with the update site down: $(core_foreign_windows)"
fi
tray_term
tray_expect_ini NPrefs auto_update 1

# ---- the session ends while the site stalls
RUNDIR=$QL_SANDBOX/private
mkdir -m 0700 "$RUNDIR"
update_silent_site
update_ini 'auto_update=1'
ini_before=$(stat -c %i "$(tray_ini)")
XDG_RUNTIME_DIR=$RUNDIR ql_app_start
ql_wait_until 15 update_silent_site_reached || ql_fail "the check did not reach the stalled site"
update_term_promptly "during the start-up check"
ql_assert update_ini_written_since "$ini_before"
tray_expect_ini NPrefs auto_update 1
# Written in range although the dimmer never started (the file held no delay or opacity)
tray_expect_ini NPrefs/app_ints 0 600
tray_expect_ini NPrefs/app_ints 1 200
[[ -z $(update_run_files "$RUNDIR") ]] || ql_fail "the partial document is left in the private folder"
core_no_assertions
