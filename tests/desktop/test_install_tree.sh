#!/bin/bash
# The installed tree holds what a desktop needs to list and run the program: a desktop entry
# that desktop-file-validate accepts and that runs the installed executable, the icon in the
# hicolor theme at every usual size (and scalable), AppStream metadata that appstreamcli
# accepts, the French catalogs where the toolkit looks for them, the help books in
# share/quietlight/ and nothing but the executable in bin/, the manual page naming the settings
# folder of the build's vendor, and the update program in libexec/quietlight/ with every
# library it needs.
set -euo pipefail
prefix=${QL_PREFIX:?QL_PREFIX: the installed tree}
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in desktop-file-validate appstreamcli identify; do
    command -v "$tool" >/dev/null || {
        [[ ${QL_NO_SKIP:-} == 1 ]] && fail "$tool is not installed"
        echo "SKIP: $tool is not installed"; exit 77; }
done

entry=$prefix/share/applications/org.quietlight.Quietlight.desktop
[[ -f $entry ]] || fail "no desktop entry $entry"
desktop-file-validate "$entry" || fail "desktop-file-validate refuses $entry"
grep -qxF "Exec=\"$(cd "$prefix" && pwd)/bin/quietlight\"" "$entry" ||
    fail "the entry does not run the installed executable: $(grep '^Exec=' "$entry")"
for key in 'Name=Quietlight' 'Icon=quietlight' 'Comment=' 'Comment\[fr\]=' 'Categories='; do
    grep -q "^$key" "$entry" || fail "the entry lacks $key"
done

metainfo=$prefix/share/metainfo/org.quietlight.Quietlight.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refuses $metainfo"
grep -q '<release version="1.0.0 Beta"' "$metainfo" || fail "no release 1.0.0 Beta in $metainfo"

icons=$prefix/share/icons/hicolor
[[ -f $icons/scalable/apps/quietlight.svg ]] || fail "no scalable icon"
for size in 16 22 24 32 48 64 128 256; do
    png=$icons/${size}x${size}/apps/quietlight.png
    [[ -f $png ]] || fail "no ${size}x${size} icon"
    [[ $(identify -format '%wx%h' "$png") == "${size}x${size}" ]] ||
        fail "$png is $(identify -format '%wx%h' "$png"), not ${size}x${size}"
done

update=$prefix/libexec/quietlight/quietlight-update
[[ -x $update ]] || fail "no update program $update"
! ldd "$update" | grep -q 'not found' || fail "the update program lacks libraries: $(ldd "$update" | grep 'not found')"
module=$prefix/libexec/quietlight/quietlight-layer-shell.so
[[ -r $module ]] || fail "no layer-shell module $module"
! ldd "$module" | grep -q 'not found' || fail "the layer-shell module lacks libraries: $(ldd "$module" | grep 'not found')"

for domain in wx_fr Quietlight_fr nwx_fr nlibwx_fr; do
    [[ -s $prefix/share/locale/fr/LC_MESSAGES/$domain.mo ]] || fail "no catalog $domain.mo"
done
for lang in en fr; do
    [[ -s $prefix/share/quietlight/quietlightHelp_$lang.htb ]] || fail "no help book share/quietlight/quietlightHelp_$lang.htb"
done
[[ $(ls -A "$prefix/bin") == quietlight ]] || fail "bin/ holds more than the executable: $(ls -A "$prefix/bin" | tr '\n' ' ')"

man=$prefix/share/man/man1/quietlight.1
[[ -f $man ]] || fail "no manual page $man"
vendor=${QL_VENDOR:-QuietlightProject}
grep -qF "~/.config/$vendor/Quietlight/Quietlight.ini" "$man" || fail "the manual page does not name ~/.config/$vendor/: $(grep -F .ini "$man")"
! grep -q '@' "$man" || fail "the manual page keeps a placeholder: $(grep '@' "$man")"
echo "the installed tree is complete and valid"
