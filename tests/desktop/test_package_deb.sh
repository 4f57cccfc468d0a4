#!/bin/bash
# The Debian package, built from a copy of the tree the Debian way with a distributor's own
# build settings from the environment: lintian finds no error and no warning; the package holds
# exactly the layout a system install has (programs in /usr/bin and /usr/libexec/quietlight/,
# data in /usr/share/quietlight/, nothing of the release tool); its desktop entry and metadata
# validate, its manual page names the settings folder of the vendor it was built for, its
# programs find every library, and it depends on the packages it loads at run time. A
# QUIETLIGHT_VERSION that is not the changelog's is refused before anything is built.
set -euo pipefail
: "${QL_SOURCE_DIR:?}"
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in dpkg-buildpackage dh lintian desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || {
        [[ ${QL_NO_SKIP:-} == 1 ]] && fail "$tool is not installed"
        echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$work/quietlight
mkdir "$src"
# The tree as a fresh clone has it: no build folders, nothing a package build leaves.
tar -C "$QL_SOURCE_DIR" --exclude=./.git --exclude='./build*' --exclude='./install*' --exclude='./obj-*' \
    --exclude=./debian/tmp --exclude=./debian/quietlight --exclude=./debian/.debhelper \
    --exclude=./debian/files --exclude='./debian/*.substvars' --exclude=./debian/debhelper-build-stamp \
    -cf - . | tar -C "$src" -xf -

cd "$src"
if QUIETLIGHT_VERSION=1.0.1 dpkg-buildpackage -us -uc -b >"$work/refused.log" 2>&1; then
    fail "a package was built with a QUIETLIGHT_VERSION that is not the changelog's"
fi
grep -q 'QUIETLIGHT_VERSION "1.0.1" is not the changelog' "$work/refused.log" ||
    fail "the refusal does not say why: $(tail -3 "$work/refused.log")"
[[ -z $(find "$src" -name 'obj-*' -o -name '*.deb') ]] || fail "the refused build left files"

export QUIETLIGHT_VENDOR=PackagerVendor QUIETLIGHT_UPDATE_URL=https://updates.example.org/quietlight/
export DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:-parallel=$(nproc)}
dpkg-buildpackage -us -uc -b >"$work/build.log" 2>&1 || { tail -40 "$work/build.log" >&2; fail "dpkg-buildpackage failed"; }
grep -q -- '-DQUIETLIGHT_UPDATE_URL=https://updates.example.org/quietlight/' "$work/build.log" ||
    fail "the environment's update URL did not reach the build"
deb=$work/quietlight_1.0.0~beta-1_$(dpkg-architecture -qDEB_HOST_ARCH).deb
[[ -f $deb ]] || fail "no $deb: $(ls "$work")"

lintian --fail-on error,warning "$work"/quietlight_*.changes >"$work/lintian.txt" 2>&1 ||
    fail "lintian: $(cat "$work/lintian.txt")"
! grep -E '^[EW]: ' "$work/lintian.txt" || fail "lintian reports errors or warnings"

# The package's files, exactly.
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort)
want=$(sort <<'EOF'
usr/bin/quietlight
usr/libexec/quietlight/quietlight-help
usr/libexec/quietlight/quietlight-layer-shell.so
usr/libexec/quietlight/quietlight-update
usr/libexec/quietlight/quietlight-version-order
usr/share/applications/org.quietlight.Quietlight.desktop
usr/share/doc/quietlight/changelog.Debian.gz
usr/share/doc/quietlight/copyright
usr/share/lintian/overrides/quietlight
usr/share/icons/hicolor/128x128/apps/quietlight.png
usr/share/icons/hicolor/16x16/apps/quietlight.png
usr/share/icons/hicolor/22x22/apps/quietlight.png
usr/share/icons/hicolor/24x24/apps/quietlight.png
usr/share/icons/hicolor/256x256/apps/quietlight.png
usr/share/icons/hicolor/32x32/apps/quietlight.png
usr/share/icons/hicolor/48x48/apps/quietlight.png
usr/share/icons/hicolor/64x64/apps/quietlight.png
usr/share/icons/hicolor/scalable/apps/quietlight.svg
usr/share/locale/fr/LC_MESSAGES/Quietlight_fr.mo
usr/share/locale/fr/LC_MESSAGES/nlibwx_fr.mo
usr/share/locale/fr/LC_MESSAGES/nwx_fr.mo
usr/share/man/man1/quietlight.1.gz
usr/share/metainfo/org.quietlight.Quietlight.metainfo.xml
usr/share/quietlight/quietlightHelp_en.htb
usr/share/quietlight/quietlightHelp_fr.htb
EOF
)
[[ $files == "$want" ]] || fail "the package's files differ from the layout:"$'\n'"$(diff <(echo "$want") <(echo "$files"))"

depends=$(dpkg-deb -f "$deb" Depends)
for package in wx3.2-i18n xdg-utils libwxgtk3.2-1 libcurl4 libgtk-layer-shell0; do
    [[ ,$depends, == *[,\ ]"${package}"[\ ,\(]* ]] || fail "Depends lacks $package: $depends"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/org.quietlight.Quietlight.desktop" || fail "desktop-file-validate refuses the entry"
grep -qxF 'Exec="/usr/bin/quietlight"' "$root/usr/share/applications/org.quietlight.Quietlight.desktop" ||
    fail "the entry does not run /usr/bin/quietlight: $(grep '^Exec=' "$root/usr/share/applications/org.quietlight.Quietlight.desktop")"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.quietlight.Quietlight.metainfo.xml" || fail "appstreamcli refuses the metadata"
man=$(zcat "$root/usr/share/man/man1/quietlight.1.gz")
[[ $man == *"~/.config/PackagerVendor/Quietlight/Quietlight.ini"* && $man == *"/etc/xdg/PackagerVendor/Quietlight/"* ]] ||
    fail "the manual page does not name the vendor's folders: $(grep -F .ini <<<"$man")"
for program in "$root"/usr/bin/quietlight "$root"/usr/libexec/quietlight/*; do
    ! ldd "$program" | grep 'not found' || fail "$program lacks libraries"
done
[[ $("$root/usr/bin/quietlight" --version) == *"1.0.0 Beta"* ]] || fail "--version says $("$root/usr/bin/quietlight" --version)"
echo "the package builds lintian-clean with the system layout"
