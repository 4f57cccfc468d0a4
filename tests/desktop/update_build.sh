#!/bin/bash
# Prepares the update tests: a test authority and certificates, a test signing key, a port for
# the loopback update site, and the programs built with those settings and installed (with
# everything else the main build installs) into $QL_UPDATE_TEST_DIR/stage; the packaged build's
# update program is $QL_UPDATE_TEST_DIR/build/quietlight-update-packaged.
#
# Environment: QL_SOURCE_DIR, QL_BUILD_DIR (the main build), QL_CORE_LIBRARY (its library),
# QL_UPDATE_TEST_DIR (where all of it goes).
set -euo pipefail
: "${QL_SOURCE_DIR:?}" "${QL_BUILD_DIR:?}" "${QL_CORE_LIBRARY:?}" "${QL_UPDATE_TEST_DIR:?}"
# shellcheck source=../lib/https_server.sh
source "$QL_SOURCE_DIR/tests/lib/https_server.sh"

dir=$QL_UPDATE_TEST_DIR
rm -rf -- "$dir/pki" "$dir/key" "$dir/stage"
mkdir -p "$dir"
https_pki "$dir/pki"
key=$("$QL_SOURCE_DIR/tools/quietlight-release" keygen "$dir/key")
port=$(_https_free_port)
echo "$port" >"$dir/port"

cmake -S "$QL_SOURCE_DIR/tests/desktop/update_build" -B "$dir/build" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQL_SOURCE_DIR="$QL_SOURCE_DIR" \
    -DQL_CORE_LIBRARY="$QL_CORE_LIBRARY" \
    -DQUIETLIGHT_UPDATE_URL="https://localhost:$port/" \
    -DQUIETLIGHT_CA_BUNDLE="$dir/pki/ca.pem" \
    -DQUIETLIGHT_UPDATE_PUBKEY="$key" >"$dir/configure.log"
cmake --build "$dir/build" >"$dir/build.log"
cmake --install "$QL_BUILD_DIR" --prefix "$dir/stage" >/dev/null
install -m 0755 "$dir/build/quietlight" "$dir/stage/bin/quietlight"
install -m 0755 "$dir/build/quietlight-update" "$dir/stage/libexec/quietlight/quietlight-update"
echo "update test program in $dir/stage (site https://localhost:$port/)"
