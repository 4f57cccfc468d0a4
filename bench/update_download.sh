#!/usr/bin/env bash
# The installer download, measured: a 512 MiB file over loopback HTTPS (nginx, a test
# authority) through HttpDownloader into an OutputFile with the progress dialog shown, side by
# side with the curl command line on the same file and server in the same run; the resident
# memory of the download; how soon Cancel in the progress dialog is answered; the signature
# check of the file.
#
#   bench/update_download.sh [--quick]
#
# Builds nothing: build the program's tree first (build/bench/update_download). Takes
# BENCH_BIN (default build/bench/update_download/bench_update_download), SIZE_MIB (512), RUNS
# (5; 2 with --quick) and CANCELS (10; 4 with --quick) from the environment. Prints a Markdown
# report and saves it to bench/results/update-download.md.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(dirname "$here")
# shellcheck source=lib.sh
source "$here/lib.sh"
# shellcheck source=../tests/lib/https_server.sh
source "$top/tests/lib/https_server.sh"

quick=0
[[ ${1:-} == --quick ]] && quick=1
BENCH_BIN=${BENCH_BIN:-$top/build/bench/update_download/bench_update_download}
SIZE_MIB=${SIZE_MIB:-512}
if ((quick)); then RUNS=${RUNS:-2} CANCELS=${CANCELS:-4}; else RUNS=${RUNS:-5} CANCELS=${CANCELS:-10}; fi
for tool in Xvfb nginx openssl curl xdpyinfo xdotool trayer openbox dbus-daemon; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done
[[ -x $BENCH_BIN ]] || { echo "not built: $BENCH_BIN" >&2; exit 1; }

BENCH_TMP=$(mktemp -d /tmp/ql-bench-download.XXXXXX)
finish() {
    https_stop "$BENCH_TMP/server" || true
    bench_stop_all
    rm -rf -- "$BENCH_TMP"
}
trap finish EXIT

bench_start_desktop 1024x768
https_pki "$BENCH_TMP/pki" >/dev/null
https_start "$BENCH_TMP/server" "$BENCH_TMP/pki"
export QL_BENCH_CA=$BENCH_TMP/pki/ca.pem
file=$BENCH_TMP/server/www/download/QuietlightSetup.run
mkdir -p "${file%/*}"
head -c "$((SIZE_MIB << 20))" /dev/urandom >"$file"
url="https://localhost:$HTTPS_PORT/download/QuietlightSetup.run"
out=$BENCH_TMP/out.bin

field() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" <<<"$2"; }

# Warm the server's page cache once.
curl -s --cacert "$QL_BENCH_CA" -o /dev/null "$url"

curl_times=() ours_times=() rss_growth=() calls=()
for ((run = 0; run < RUNS; run++)); do
    rm -f "$out"
    start=$EPOCHREALTIME
    curl -s --cacert "$QL_BENCH_CA" -o "$out" "$url"
    curl_times+=("$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }')")
    [[ $(stat -c %s "$out") == $((SIZE_MIB << 20)) ]] || { echo "curl: short file" >&2; exit 1; }

    rm -f "$out"
    line=$("$BENCH_BIN" download "$url" "$out")
    [[ $(field result "$line") == complete ]] || { echo "HttpDownloader failed: $line" >&2; exit 1; }
    cmp -s "$out" "$file" || { echo "HttpDownloader: the file differs" >&2; exit 1; }
    ours_times+=("$(field seconds "$line")")
    rss_growth+=("$(( ($(field rss_max_kib "$line") - $(field rss_start_kib "$line")) ))")
    calls+=("$(field progress_calls "$line")")
    bench_log "run $run: curl ${curl_times[-1]} s, HttpDownloader ${ours_times[-1]} s, RSS +${rss_growth[-1]} KiB"
done

# Cancel pressed from the keyboard (Escape, as a person would, through the X server) at a random
# moment of the transfer; timed until Download has returned.
progress_window() { xdotool search --onlyvisible --name '^Update$' 2>/dev/null; }
latencies=() latencies_after=()
for ((i = 0; i < CANCELS; i++)); do
    rm -f "$out"
    "$BENCH_BIN" download "$url" "$out" >"$BENCH_TMP/cancel.out" 2>"$BENCH_TMP/cancel.err" &
    pid=$!
    bench_wait_for 20 progress_window || { echo "no progress dialog" >&2; exit 1; }
    win=$(progress_window)
    sleep "0.$((300 + RANDOM % 600))"
    xdotool windowfocus --sync "$win"
    pressed=$EPOCHREALTIME
    xdotool key Escape
    sent=$EPOCHREALTIME
    wait "$pid" || true
    line=$(<"$BENCH_TMP/cancel.out")
    [[ $(field result "$line") == cancelled ]] || { echo "cancel not answered as cancelled: $line" >&2; exit 1; }
    latencies+=("$(awk -v a="$pressed" -v b="$(field returned_at "$line")" 'BEGIN { printf "%.1f", (b - a) * 1000 }')")
    latencies_after+=("$(awk -v a="$sent" -v b="$(field returned_at "$line")" 'BEGIN { printf "%.1f", (b - a) * 1000 }')")
done

key_dir=$BENCH_TMP/key
pubkey=$("$top/tools/quietlight-release" keygen "$key_dir")
start=$EPOCHREALTIME
signature=$("$top/tools/quietlight-release" sign "$key_dir/update-key.pem" "$file")
sign_s=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }')
verify_times=()
for ((i = 0; i < 3; i++)); do
    line=$("$BENCH_BIN" verify "$file" "$signature" "$pubkey")
    [[ $(field verified "$line") == 1 ]] || { echo "the signature did not verify: $line" >&2; exit 1; }
    verify_times+=("$(field seconds "$line")")
done

read -r curl_med curl_min curl_max < <(printf '%s\n' "${curl_times[@]}" | awk '{print $1 * 1000}' | bench_stats)
read -r ours_med ours_min ours_max < <(printf '%s\n' "${ours_times[@]}" | awk '{print $1 * 1000}' | bench_stats)
read -r rss_med rss_min rss_max < <(printf '%s\n' "${rss_growth[@]}" | bench_stats)
read -r lat_med lat_min lat_max < <(printf '%s\n' "${latencies[@]}" | bench_stats)
read -r lata_med lata_min lata_max < <(printf '%s\n' "${latencies_after[@]}" | bench_stats)
read -r ver_med ver_min ver_max < <(printf '%s\n' "${verify_times[@]}" | awk '{print $1 * 1000}' | bench_stats)
read -r calls_med _ _ < <(printf '%s\n' "${calls[@]}" | bench_stats)
ratio=$(awk -v a="$ours_med" -v b="$curl_med" 'BEGIN { printf "%.2f", a / b }')
ratio_min=$(awk -v a="$ours_min" -v b="$curl_min" 'BEGIN { printf "%.2f", a / b }')
mibs() { awk -v ms="$1" -v mib="$SIZE_MIB" 'BEGIN { printf "%.0f", mib / (ms / 1000) }'; }

report=$(cat <<REPORT
# Installer download ($SIZE_MIB MiB over loopback HTTPS, $RUNS runs each, alternating)

| | median | min | max | throughput (median) |
|---|---|---|---|---|
| curl command line | ${curl_med} ms | ${curl_min} ms | ${curl_max} ms | $(mibs "$curl_med") MiB/s |
| HttpDownloader into OutputFile, progress dialog shown | ${ours_med} ms | ${ours_min} ms | ${ours_max} ms | $(mibs "$ours_med") MiB/s |

- Time ratio HttpDownloader / curl: medians **$ratio**, minimums **$ratio_min** (below 1 is faster than curl; curl's time includes its start, about 10 ms).
- Resident memory growth during the download: median ${rss_med} KiB (min ${rss_min}, max ${rss_max}); progress reports per download: ${calls_med}.
- Cancel answered (Escape pressed with xdotool until Download returned 42), $CANCELS presses at random moments: from the start of xdotool median ${lat_med} ms, max ${lat_max} ms; from its end median ${lata_med} ms, max ${lata_max} ms.
- Signature: signing with the release tool (openssl) ${sign_s} s; verifying in the program (mapped file): median ${ver_med} ms (min ${ver_min}, max ${ver_max}).
REPORT
)
printf '%s\n' "$report"
mkdir -p "$here/results"
printf '%s\n' "$report" >"$here/results/update-download.md"
