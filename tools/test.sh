#!/usr/bin/env bash
# Sets up, builds and runs every test: unit and integration tests, the desktop suite against the
# installed program under Xvfb, the unit tests again under AddressSanitizer and UBSan, and the
# fuzz targets once over their corpora.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

bash "$root/tools/install-deps.sh" --test

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j"$jobs"

cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DQUIETLIGHT_SANITIZE=ON >/dev/null
# The program too: a unit test reads what the resident executable links.
cmake --build "$root/build-sanitize" -j"$jobs" --target unit_tests network_tests quietlight

# The fuzz targets, built with clang, replay their seed corpora and saved findings.
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUIETLIGHT_FUZZ=ON -DQUIETLIGHT_TESTS=OFF >/dev/null
cmake --build "$root/build-fuzz" -j"$jobs" --target fuzz_targets

# Every desktop test must really run: a missing tool fails instead of skipping.
export QL_NO_SKIP=1
status=0
echo "== unit and network tests under AddressSanitizer and UndefinedBehaviorSanitizer"
(cd "$root/build-sanitize" &&
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest -L 'unit|network' --output-on-failure) || status=1
echo "== fuzz targets over their corpora and findings, under the sanitizers"
(cd "$root/build-fuzz" && ctest -L fuzz --output-on-failure) || status=1
echo "== all tests (unit, integration, desktop)"
(cd "$root/build" && ctest --output-on-failure) || status=1
exit $status
