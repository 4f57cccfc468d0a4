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

# ccache shares compilation between builds where it is installed; it is no requirement.
if command -v ccache >/dev/null 2>&1; then
  export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
fi
# build_failed LOG: the build's one failure path: what went wrong, from the end of its log.
build_failed() {
  echo "fuzz.sh: the build failed; the end of $1:" >&2
  tail -n 15 "$1" | sed 's/^/  /' >&2
  exit 1
}
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUIETLIGHT_FUZZ=ON -DQUIETLIGHT_TESTS=OFF >"$build.configure.log" 2>&1 ||
  build_failed "$build.configure.log"
nice -n 19 cmake --build "$build" -j"$(nproc)" --target fuzz_targets >"$build.build.log" 2>&1 ||
  build_failed "$build.build.log"
rm -f "$build.configure.log" "$build.build.log"

if [ $# -eq 0 ]; then
  set -- $(cd "$root/fuzz/corpus" && ls)
fi

# An interruption ends the running fuzzer and leaves the learned corpus and findings as they are
# (libFuzzer writes each input whole before it counts it).
# The targets' files go to a folder in memory of this run's own, removed at the end whatever
# happens.
child=""
scratch=$(mktemp -d "${FUZZ_SCRATCH:-/dev/shm}/quietlight-fuzz.XXXXXX")
export TMPDIR="$scratch"
stop() {
  [ -n "$child" ] && kill "$child" 2>/dev/null && wait "$child" 2>/dev/null
  rm -rf "$scratch"
  echo "fuzz.sh: interrupted" >&2
  exit 130
}
trap stop INT TERM HUP
trap 'rm -rf "$scratch"' EXIT

status=0
printf '%-16s %8s %12s %9s %8s %8s  %s\n' target seconds executions exec/s cov ft findings
for name in "$@"; do
  binary="$build/fuzz/fuzz_$name"
  if [ ! -x "$binary" ]; then echo "fuzz.sh: no target '$name'" >&2; status=1; continue; fi
  work="$runs/$name"
  mkdir -p "$work/corpus" "$work/findings"
  dict=()
  [ -f "$root/fuzz/dict/$name.dict" ] && dict=(-dict="$root/fuzz/dict/$name.dict")
  seeds=("$root/fuzz/corpus/$name")
  [ -d "$root/fuzz/findings/$name" ] && seeds+=("$root/fuzz/findings/$name")
  before=$(ls "$work/findings" | wc -l)
  : >"$work/last.log"
  # One fuzzer process at a time: a finding stops it, and the run goes on from the corpus for
  # the time left (at most a few findings, which are then most likely one fault met again).
  start=$(date +%s)
  execs=0
  for attempt in 1 2 3 4 5; do
    left=$(( seconds - ($(date +%s) - start) ))
    [ "$left" -gt 0 ] || break
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      nice -n 19 "$binary" "${dict[@]}" -max_total_time="$left" -timeout=10 -rss_limit_mb=2048 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="$work/findings/" \
      "$work/corpus" "${seeds[@]}" >"$work/attempt.log" 2>&1 &
    child=$!
    code=0
    # (bash's own line about a fuzzer that ended on a signal says nothing the log does not)
    { wait "$child" || code=$?; } 2>/dev/null
    child=""
    ran=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/attempt.log" | tail -1 | awk '{print $2}')
    if [ -z "$ran" ]; then ran=$(grep -oE '^#[0-9]+' "$work/attempt.log" | tail -1 | tr -d '#'); fi
    execs=$(( execs + ${ran:-0} ))
    { cat "$work/attempt.log"; echo "== attempt $attempt ended ($code)"; } >>"$work/last.log"
    rm -f "$work/attempt.log"
    [ "$code" -eq 0 ] && break
  done
  took=$(( $(date +%s) - start ))
  cov=$(grep -oE 'cov: [0-9]+' "$work/last.log" | tail -1 | awk '{print $2}')
  ft=$(grep -oE 'ft: [0-9]+' "$work/last.log" | tail -1 | awk '{print $2}')
  found=$(( $(ls "$work/findings" | wc -l) - before ))
  [ "$found" -gt 0 ] && status=1
  printf '%-16s %8s %12s %9s %8s %8s  %s\n' "$name" "$took" "$execs" \
    "$(( execs / (took > 0 ? took : 1) ))" "${cov:-?}" "${ft:-?}" "$found new in $work/findings"
done
exit $status
