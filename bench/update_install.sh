#!/usr/bin/env bash
# The self-update, measured: the size of the installer the release tool makes, and the time from
# "Install update" in the offer to the new version's tray icon (download over loopback HTTPS,
# signature check, the old instance ending, unpacking, the switch and the new start), on the
# desktop of the update tests (Xvfb, trayer, openbox, a session bus, the accessibility bus).
#
#   bench/update_install.sh [RUNS]      (default 5)
#
# Needs the build (build/) and the update tests' set-up (ctest -R desktop.update_build); makes
# the two releases with the release tool when the update tests have not. Prints a Markdown
# report and saves it to bench/results/update-install.md.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(dirname "$here")
RUNS=${1:-5}
export QL_TEST_NAME=bench-update-install QL_ARTIFACTS=$top/build/desktop-artifacts/bench-update-install
: "${QL_XPROBE:=$top/build/tests/desktop/xprobe}"
export QL_XPROBE

source "$top/tests/desktop/lib/harness.sh"
source "$top/tests/desktop/fixtures/core_lib.sh"
source "$top/tests/desktop/fixtures/tray_lib.sh"
source "$top/tests/desktop/fixtures/update_lib.sh"

update_desktop
[[ -f $UPDATE_SITES/new/download/QuietlightSetup.run ]] || update_release_sites
update_server_start
cp "$UPDATE_SITES/new/download/"* "$UPDATE_SERVER/www/download/"
unset QL_PREFIX
QL_APP=$HOME/.local/bin/quietlight
installer=$UPDATE_SITES/new/download/QuietlightSetup.run

times=()
for (( run = 1; run <= RUNS; run++ )); do
    rm -rf -- "$HOME/.local/lib/quietlight" "$HOME/.local/bin/quietlight"
    sh "$UPDATE_SITES/old/download/QuietlightSetup.run" --no-start 2>/dev/null ||
        ql_fail "the 1.0.0 Beta installer failed"
    update_ini 'auto_update=1'
    ql_app_start
    update_wait_dialog "$OFFER" >/dev/null
    update_press "$OFFER" "Install update"
    t0=${EPOCHREALTIME/[.,]/}
    pid=$(ql_wait_output 60 update_sole_instance 1.0.1) || ql_fail "run $run: 1.0.1 did not start"
    ql_wait_tray_icon 60 quietlight >/dev/null || ql_fail "run $run: no tray icon"
    t1=${EPOCHREALTIME/[.,]/}
    times+=($(( (t1 - t0) / 1000 )))
    ql_log "run $run: ${times[-1]} ms"
    update_adopt "$pid"
    ql_app_stop 10 || true
    ql_wait_until 20 ! pgrep -f "$XDG_RUNTIME_DIR/QuietlightSetup-[0-9]*.run" || ql_fail "the installer still runs"
done

sorted=$(printf '%s\n' "${times[@]}" | sort -n)
median=$(sed -n "$(( (RUNS + 1) / 2 ))p" <<<"$sorted")
tree=$(du -sb "$HOME/.local/lib/quietlight/versions/1.0.1" | cut -f1)
report=$(cat <<EOF
# Self-update

| Figure | Value |
|---|---|
| Installer QuietlightSetup.run | $(stat -c %s "$installer") bytes ($(( $(stat -c %s "$installer") / 1024 )) KiB) |
| Installed version folder | $tree bytes |
| "Install update" to the new tray icon, median of $RUNS | $median ms |
| min / max | $(head -1 <<<"$sorted") / $(tail -1 <<<"$sorted") ms |
| all runs | ${times[*]} ms |
EOF
)
mkdir -p "$here/results"
printf '%s\n' "$report" | tee "$here/results/update-install.md"
