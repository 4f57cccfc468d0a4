#!/usr/bin/env bash
# Makes the Debian package of this tree: installs what debian/control's Build-Depends names, then
# builds the binary package the Debian way. The .deb (and its .changes) land in the folder above
# the tree, as dpkg-buildpackage puts them. The QUIETLIGHT_* build settings are taken from the
# environment when given (debian/rules).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
fail() { echo "build-deb.sh: $*" >&2; exit 1; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT
DEBIAN_FRONTEND=noninteractive $sudo apt-get build-dep -y -q ./ >"$log" 2>&1 ||
    { cat "$log" >&2; fail "apt-get build-dep ./ failed (above)"; }
dpkg-buildpackage -us -uc -b >"$log" 2>&1 || { cat "$log" >&2; fail "dpkg-buildpackage failed (above)"; }
version=$(dpkg-parsechangelog -S Version)
deb=$(dirname "$root")/quietlight_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb
[ -f "$deb" ] || fail "dpkg-buildpackage made no $deb"
echo "the package is $deb"
