#!/bin/bash
# A session can also end by closing the display under the program: it still writes its
# preferences (a stored delay of 5000 comes back corrected) and ends without a crash.

source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"

ql_sandbox
core_write "$(core_user_ini)" '[NPrefs/app_ints]' '0=5000' '[NPrefs]' 'frame_width=1234'
ql_desktop_start --tray

core_start
ql_process_stop trayer 5 || true
ql_process_stop xvfb 5 || true

rc=0
ql_app_wait_exit 5 || rc=$?
(( rc != 124 )) || ql_fail "still running 5 s after the display went away"
(( rc == 0 )) || ql_fail "ended with status $rc after the display went away"
core_ini_sound "$(core_user_ini)"
core_ini_expect NPrefs/app_ints/0 600 NPrefs/frame_width 1234
