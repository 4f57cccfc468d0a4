#!/bin/sh
# make-installer.sh TREE VERSION OUTPUT: makes the installer OUTPUT of VERSION from TREE, a
# folder installed with `cmake --install --prefix TREE`: the installer's header that TREE's
# build made (share/quietlight-release/setup-header.sh, its name filled in) with the payload's
# size and checksum, followed by the payload (TREE without share/quietlight-release, as a tar
# compressed with xz, in a fixed order and with fixed owners, so that the same tree gives the
# same bytes).
set -eu
[ $# -eq 3 ] || { echo "usage: make-installer.sh TREE VERSION OUTPUT" >&2; exit 2; }
tree=$1 version=$2 output=$3
case $version in *"'"*|*"
"*) echo "make-installer.sh: the version holds a quote or a line break" >&2; exit 2 ;; esac
for program in bin/quietlight libexec/quietlight/quietlight-update; do
    [ -x "$tree/$program" ] || { echo "make-installer.sh: no $tree/$program" >&2; exit 1; }
done
# Without it the program runs but cannot dim a layer-shell compositor (sway, KDE Plasma).
module=libexec/quietlight/quietlight-layer-shell.so
[ -r "$tree/$module" ] || { echo "make-installer.sh: no $tree/$module" >&2; exit 1; }
release_part=share/quietlight-release   # what makes the installer, not what it installs
header=$release_part/setup-header.sh
[ -f "$tree/$header" ] || { echo "make-installer.sh: no $tree/$header" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tar -C "$tree" --exclude="./$release_part" --sort=name --owner=0 --group=0 --numeric-owner --mtime=@"${SOURCE_DATE_EPOCH:-$(date +%s)}" -cf - . |
    xz -T1 -c >"$work/payload"   # level 6 unless XZ_OPT says otherwise
size=$(wc -c <"$work/payload")
sum=$(sha256sum "$work/payload")
lines=$(wc -l <"$tree/$header")
sed -e "s|@VERSION@|$version|" -e "s|@HEADER_LINES@|$lines|" -e "s|@PAYLOAD_SIZE@|$size|" \
    -e "s|@PAYLOAD_SHA256@|${sum%% *}|" "$tree/$header" >"$work/setup"
[ "$(wc -l <"$work/setup")" -eq "$lines" ] || { echo "make-installer.sh: header lines changed" >&2; exit 1; }
cat "$work/payload" >>"$work/setup"
chmod 0755 "$work/setup"
mv -f "$work/setup" "$output"
