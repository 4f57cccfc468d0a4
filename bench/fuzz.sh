#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/, with clang's libFuzzer, AddressSanitizer and UBSan) in
# build-fuzz/ and runs each for SECONDS (default 600) at the lowest priority, one after the other,
# from its seed corpus and saved findings, with its dictionary. Prints per target the executions,
# executions per second, coverage (cov: edges, ft: features) and any finding (the input is kept
# in build-fuzz/fuzz-runs/TARGET/findings/; copy it to fuzz/findings/TARGET/ once mended).
# The inputs a run learns stay in build-fuzz/fuzz-runs/TARGET/corpus/ for the next run.
#   bench/fuzz.sh [SECONDS] [TARGET...]     targets: the names under fuzz/corpus/
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
shift || true
case $seconds in ''|*[!0-9]*) echo "fuzz.sh: SECONDS must be a number, got '$seconds'" >&2; exit 2 ;; esac
build="$root/build-fuzz"
runs="$build/fuzz-runs"

export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
if ! CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
     -DQUIETLIGHT_FUZZ=ON -DQUIETLIGHT_TESTS=OFF >"$build.configure.log" 2>&1 ||
   ! nice -n 19 cmake --build "$build" -j"$(nproc)" --target fuzz_targets >"$build.build.log" 2>&1; then
  echo "fuzz.sh: the build failed (see $build.configure.log and $build.build.log)" >&2
  exit 1
fi
rm -f "$build.configure.log" "$build.build.log"

if [ $# -eq 0 ]; then
  set -- $(cd "$root/fuzz/corpus" && ls)
fi

# An interruption ends the running fuzzer and leaves the learned corpus and findings as they are
# (libFuzzer writes each input whole before it counts it).
child=""
stop() {
  [ -n "$child" ] && kill "$child" 2>/dev/null && wait "$child" 2>/dev/null
  echo "fuzz.sh: interrupted" >&2
  exit 130
}
trap stop INT TERM HUP

status=0
printf '%-16s %8s %12s %9s %8s %8s  %s\n' target seconds executions exec/s cov ft findings
for name in "$@"; do
  binary="$build/fuzz/fuzz_$name"
  if [ ! -x "$binary" ]; then echo "fuzz.sh: no target '$name'" >&2; status=1; continue; fi
  work="$runs/$name"
  mkdir -p "$work/corpus" "$work/findings"
  log="$work/last.log"
  dict=()
  [ -f "$root/fuzz/dict/$name.dict" ] && dict=(-dict="$root/fuzz/dict/$name.dict")
  seeds=("$root/fuzz/corpus/$name")
  [ -d "$root/fuzz/findings/$name" ] && seeds+=("$root/fuzz/findings/$name")
  before=$(ls "$work/findings" | wc -l)
  # Each finding is kept and the run goes on (-fork keeps going past a crash, a leak or a
  # timeout); a run past the time limit stops on its own.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    nice -n 19 "$binary" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -artifact_prefix="$work/findings/" "$work/corpus" "${seeds[@]}" >"$log" 2>&1 &
  child=$!
  wait "$child" || true
  child=""
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | awk '{s+=$2} END {print s+0}')
  if [ "$execs" -eq 0 ]; then
    # With -fork the statistics are the jobs' own; the last status line counts them all.
    execs=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#')
  fi
  cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -1 | awk '{print $2}')
  ft=$(grep -oE 'ft: [0-9]+' "$log" | tail -1 | awk '{print $2}')
  found=$(( $(ls "$work/findings" | wc -l) - before ))
  [ "$found" -gt 0 ] && status=1
  printf '%-16s %8s %12s %9s %8s %8s  %s\n' "$name" "$seconds" "${execs:-0}" \
    "$(( ${execs:-0} / (seconds > 0 ? seconds : 1) ))" "${cov:-?}" "${ft:-?}" "$found new in $work/findings"
done
exit $status
