#!/bin/bash
# The release tool refuses, in one line and before changing anything, what would break the
# update site: a version clients would not take as newer, one the comparison cannot order, notes
# an XML document cannot hold, a key that is not the build's, a site it cannot write. A document
# that is a symbolic link stays one. Releases and publishes at the same time lose no entry; a
# failed release leaves every byte of the site as it was; a kept build folder keeps none of an
# earlier release's settings.

source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/release_lib.sh"

ql_sandbox
RELEASE=$QL_SOURCE_DIR/tools/quietlight-release
: "${QL_CORE_LIBRARY:=$QL_SOURCE_DIR/build/libquietlight_app.a}"
[[ -f $QL_CORE_LIBRARY ]] || ql_fail "no core library at $QL_CORE_LIBRARY"
: "${QL_VERSION_ORDER:=$QL_SOURCE_DIR/build/quietlight-version-order}"
export QL_VERSION_ORDER
KEYS=$QL_SANDBOX/keys
key=$("$RELEASE" keygen "$KEYS/maker") || ql_fail "no key"
"$RELEASE" keygen "$KEYS/other" >/dev/null || ql_fail "no second key"

SITE=$QL_SANDBOX/site
DOC=$SITE/download/QuietlightUpdate.xml
mkdir -p "$SITE/download" "$QL_SANDBOX/documents"
printf '<p>Fixes</p>\n' >"$QL_SANDBOX/en"
printf '<p>Corrections</p>\n' >"$QL_SANDBOX/fr"
printf '<p>Bell \a here</p>\n' >"$QL_SANDBOX/bell"
printf '#!/bin/sh\n' >"$QL_SANDBOX/setup.run"
# The document lives elsewhere, linked from the site.
ln -s ../../documents/QuietlightUpdate.xml "$DOC"
"$RELEASE" publish "$KEYS/maker/update-key.pem" "$QL_SANDBOX/setup.run" 1.0.2 \
    "$QL_SANDBOX/en" "$QL_SANDBOX/fr" "$DOC" || ql_fail "cannot publish 1.0.2"
[[ -L $DOC ]] || ql_fail "the document's link was replaced by a file"
grep -q 'version="1.0.2"' "$QL_SANDBOX/documents/QuietlightUpdate.xml" || ql_fail "the link's target was not written"
cp "$QL_SANDBOX/documents/QuietlightUpdate.xml" "$QL_SANDBOX/doc.before"

release() {   # release VERSION [KEY [NOTES_EN]]
    "$RELEASE" release "$1" --key "${2:-$KEYS/maker/update-key.pem}" \
        --notes-en "${3:-$QL_SANDBOX/en}" --notes-fr "$QL_SANDBOX/fr" --site "$SITE" \
        --tree "$QL_SOURCE_DIR" --build-dir "$QL_SANDBOX/build" \
        -D QUIETLIGHT_PREBUILT_CORE="$QL_CORE_LIBRARY" -D QUIETLIGHT_UPDATE_PUBKEY="$key" \
        -D QUIETLIGHT_UPDATE_URL=https://localhost:1/
}
publish() {   # publish VERSION: the low-level command refuses the same way
    "$RELEASE" publish "$KEYS/maker/update-key.pem" "$QL_SANDBOX/setup.run" "$1" \
        "$QL_SANDBOX/en" "$QL_SANDBOX/fr" "$DOC"
}

while IFS='|' read -r what command message; do
    eval "set -- $command"
    rc=0
    err=$("$@" 2>&1 >/dev/null) || rc=$?
    ql_log "$what: $rc $err"
    (( rc == 1 )) || ql_fail "$what: status $rc (expected a refusal): $err"
    [[ $err == "quietlight-release: "*"$message"* ]] || ql_fail "$what: said '$err', expected: $message"
    [[ $err != *$'\n'* && $err != *Traceback* ]] || ql_fail "$what: more than one line: $err"
    cmp -s "$DOC" "$QL_SANDBOX/doc.before" && [[ -L $DOC ]] || ql_fail "$what: the document changed"
    [[ ! -e $SITE/download/QuietlightSetup.run ]] || ql_fail "$what: an installer was written"
done <<'EOF'
older than the newest|release 0.9.0|version 0.9.0 is not newer than 1.0.2
the newest again|release 1.0.2|version 1.0.2 is not newer than 1.0.2
a pre-release of the newest|release '1.0.2 RC1'|version 1.0.2 RC1 is not newer than 1.0.2
not a version|release abc|the version 'abc' cannot be ordered
a line break|release $'1.0.3\n'|the version '1.0.3\n' cannot be ordered
a label that weighs as final|release '1.0.3 beta'|the version '1.0.3 beta' cannot be ordered
a number beyond 32 bits|release 1.0.4294967296|cannot be ordered
a control character in the notes|release 1.0.3 "$KEYS/maker/update-key.pem" "$QL_SANDBOX/bell"|the English notes hold the character U+0007
another key|release 1.0.3 "$KEYS/other/update-key.pem"|is not the build's QUIETLIGHT_UPDATE_PUBKEY
publish: older than the newest|publish 0.9.0|version 0.9.0 is not newer than 1.0.2
publish: not a version|publish abc|cannot be ordered
EOF

# The refusals came before the long build: only the comparison was built.
[[ ! -e $QL_SANDBOX/build/build/quietlight ]] || ql_fail "the program was built before the checks"

# ---- the help, and what publish needs
out=$("$RELEASE" --help) || ql_fail "--help: status $?"
[[ $out == *"publish [--version-order PATH]"* && $out == *QL_VERSION_ORDER* ]] ||
    ql_fail "--help does not say what publish needs: $out"
rc=0
err=$(QL_VERSION_ORDER=$QL_SANDBOX/nothing publish 1.0.9 2>&1) || rc=$?
[[ $rc == 1 && $err == "quietlight-release: QL_VERSION_ORDER names "*"nothing, which is not"* ]] ||
    ql_fail "a missing version comparison: status $rc: $err"

# Every file, link and folder under each folder given (hidden ones too), with each file's checksum.
site_sums() {
    (cd "$QL_SANDBOX" && find "$@" -printf '%y %p %l %m\n' | sort && find "$@" -type f -exec sha256sum {} + | sort)
}

# ---- a source tree whose build is quick and runs $QL_SANDBOX/during-build (the moment a
# release is building), with the version comparison of the main build
STUB=$QL_SANDBOX/stub
release_stub_tree "$STUB"
stub_release() {   # stub_release SITE VERSION
    "$RELEASE" release "$2" --key "$KEYS/maker/update-key.pem" --notes-en "$QL_SANDBOX/en" \
        --notes-fr "$QL_SANDBOX/fr" --site "$1" --tree "$STUB" --build-dir "$QL_SANDBOX/stub-build" \
        -D QUIETLIGHT_UPDATE_PUBKEY="$key" -D QUIETLIGHT_UPDATE_URL=https://localhost:1/ >/dev/null
}
publish_to() {   # publish_to DOCUMENT VERSION
    "$RELEASE" publish "$KEYS/maker/update-key.pem" "$QL_SANDBOX/setup.run" "$2" \
        "$QL_SANDBOX/en" "$QL_SANDBOX/fr" "$1"
}
mkdir -p "$QL_SANDBOX/first/download"
publish_to "$QL_SANDBOX/first/download/QuietlightUpdate.xml" 1.0.0 || ql_fail "cannot publish 1.0.0"
new_site() {   # new_site DIR: a site whose document lists 1.0.0
    rm -rf "$1" && mkdir -p "$1" && cp -a "$QL_SANDBOX/first/download" "$1/"
}
listed() { grep -o 'version="[^"]*"' "$1" | tr '\n' ' '; }

# ---- the sample document that the program's reader is tested with: a publish onto it puts the
# new entry first, signed, and keeps every earlier entry byte for byte, only its signature gone
SAMPLE=$QL_SOURCE_DIR/tests/fixtures/update-document.xml
mkdir -p "$QL_SANDBOX/sample"
cp "$SAMPLE" "$QL_SANDBOX/sample/doc.xml"
publish_to "$QL_SANDBOX/sample/doc.xml" 1.2.0 || ql_fail "cannot publish onto the sample document"
[[ $(listed "$QL_SANDBOX/sample/doc.xml") == 'version="1.2.0" version="1.1.0" version="1.0.1" version="1.0.0 Beta" ' &&
   $(grep -c signature= "$QL_SANDBOX/sample/doc.xml") == 1 ]] ||
    ql_fail "the entries published onto the sample: $(listed "$QL_SANDBOX/sample/doc.xml")"
# What follows the new entry is the sample below its root's opening tag, without the signature.
awk 'kept; /^  <\/update>$/ { kept = 1 }' "$QL_SANDBOX/sample/doc.xml" >"$QL_SANDBOX/sample/kept"
tail -n +3 "$SAMPLE" | sed 's/ signature="[^"]*"//' | cmp -s - "$QL_SANDBOX/sample/kept" ||
    ql_fail "the sample's entries changed: $(diff <(tail -n +3 "$SAMPLE") "$QL_SANDBOX/sample/kept")"

# The signature of the newest entry is the one of the installer beside it.
signed_pair() {
    local doc=$1/download/QuietlightUpdate.xml
    local signature
    signature=$(openssl pkeyutl -sign -inkey "$KEYS/maker/update-key.pem" -rawin \
                    -in "$1/download/QuietlightSetup.run" | base64 -w0)
    [[ $(grep -o 'signature="[^"]*"' "$doc") == "signature=\"$signature\"" ]]
}

# ---- a publish during a release's build, and two publishes at once: every command that
# reported success has its entry in the document (a later, older one is refused in one line)
S=$QL_SANDBOX/race
cat >"$QL_SANDBOX/publish-1.0.5" <<SH
rc=0
"$RELEASE" publish "$KEYS/maker/update-key.pem" "$QL_SANDBOX/setup.run" 1.0.5 "$QL_SANDBOX/en" \\
    "$QL_SANDBOX/fr" "$S/download/QuietlightUpdate.xml" 2>"$QL_SANDBOX/publish.err" || rc=\$?
echo \$rc >"$QL_SANDBOX/publish.rc.new" && mv "$QL_SANDBOX/publish.rc.new" "$QL_SANDBOX/publish.rc"
SH
for run in $(seq 1 20); do
    new_site "$S"
    # Even runs: the publish ends within the build; odd runs: it runs beside the rest of it.
    if (( run % 2 == 0 )); then during_build "sh $QL_SANDBOX/publish-1.0.5"
    else during_build "sh $QL_SANDBOX/publish-1.0.5 </dev/null >/dev/null 2>&1 &"; fi
    rm -f "$QL_SANDBOX/publish.rc"
    rc=0; stub_release "$S" 1.0.6 2>"$QL_SANDBOX/release.err" || rc=$?
    ql_wait_until 30 test -e "$QL_SANDBOX/publish.rc" || ql_fail "run $run: the publish did not end"
    prc=$(<"$QL_SANDBOX/publish.rc")
    doc=$S/download/QuietlightUpdate.xml
    ql_log "run $run: release $rc, publish $prc: $(listed "$doc")"
    [[ $rc == 0 ]] || ql_fail "run $run: the release failed: $(<"$QL_SANDBOX/release.err")"
    grep -q 'version="1.0.6"' "$doc" && signed_pair "$S" || ql_fail "run $run: the release's entry or signature is not there"
    grep -q 'version="1.0.0"' "$doc" || ql_fail "run $run: the first entry was lost"
    if [[ $prc == 0 ]]; then
        grep -q 'version="1.0.5"' "$doc" || ql_fail "run $run: the publish of 1.0.5 reported success and its entry was lost"
    else
        (( run % 2 == 1 )) && grep -q "1.0.5 is not newer than 1.0.6" "$QL_SANDBOX/publish.err" ||
            ql_fail "run $run: the publish failed: $(<"$QL_SANDBOX/publish.err")"
    fi
done
during_build :
for run in $(seq 1 20); do
    new_site "$S"
    publish_to "$S/download/QuietlightUpdate.xml" 1.0.1 2>"$QL_SANDBOX/p1.err" & p1=$!
    publish_to "$S/download/QuietlightUpdate.xml" 1.0.2 2>"$QL_SANDBOX/p2.err" & p2=$!
    rc1=0; wait "$p1" || rc1=$?
    rc2=0; wait "$p2" || rc2=$?
    doc=$S/download/QuietlightUpdate.xml
    ql_log "run $run: publishes $rc1 $rc2: $(listed "$doc")"
    [[ $rc2 == 0 ]] && grep -q 'version="1.0.2"' "$doc" || ql_fail "run $run: the publish of 1.0.2 ($rc2) is not there: $(<"$QL_SANDBOX/p2.err")"
    if [[ $rc1 == 0 ]]; then
        grep -q 'version="1.0.1"' "$doc" || ql_fail "run $run: the publish of 1.0.1 reported success and its entry was lost"
    else
        grep -q "1.0.1 is not newer than 1.0.2" "$QL_SANDBOX/p1.err" || ql_fail "run $run: $(<"$QL_SANDBOX/p1.err")"
    fi
    [[ $(grep -c signature= "$doc") == 1 ]] || ql_fail "run $run: more than one signed entry"
done

# ---- a newer version published during a release's build: the release is refused under the
# lock, and the site is the publish's, its installer untouched
new_site "$S"
stub_release "$S" 1.0.3 || ql_fail "cannot release 1.0.3"
during_build "\"$RELEASE\" publish \"$KEYS/maker/update-key.pem\" \"$S/download/QuietlightSetup.run\" 1.0.7 \"$QL_SANDBOX/en\" \"$QL_SANDBOX/fr\" \"$S/download/QuietlightUpdate.xml\""
before=$(site_sums race)
rc=0; err=$(stub_release "$S" 1.0.6 2>&1) || rc=$?
[[ $rc == 1 && $err == "quietlight-release: version 1.0.6 is not newer than 1.0.7"* ]] ||
    ql_fail "a newer publish during the build: status $rc: $err"
grep -q 'version="1.0.7"' "$S/download/QuietlightUpdate.xml" && signed_pair "$S" ||
    ql_fail "a newer publish during the build: the site does not pair 1.0.7 with its installer"
during_build :

# ---- a site that cannot be written: one line, and every byte of it as it was
RO=$QL_SANDBOX/ro
mkdir -p "$RO"
if (( EUID == 0 )); then
    mount -t tmpfs -o size=1m tmpfs "$RO" || ql_fail "cannot mount a folder"
    ql_at_exit umount "$RO"
fi
new_site "$RO/site"
stub_release "$RO/site" 1.0.1 || ql_fail "cannot release into $RO/site"
mkdir -p "$RO/documents" "$QL_SANDBOX/linked/download"
cp "$QL_SANDBOX/doc.before" "$RO/documents/QuietlightUpdate.xml"
ln -s ../../ro/documents/QuietlightUpdate.xml "$QL_SANDBOX/linked/download/QuietlightUpdate.xml"
cp "$RO/site/download/QuietlightSetup.run" "$QL_SANDBOX/linked/download/"
if (( EUID == 0 )); then mount -o remount,ro "$RO" || ql_fail "cannot make $RO read-only"
else chmod -R a-w "$RO"; fi
mkdir -p "$QL_SANDBOX/dangling/download"
ln -s ../../missing/QuietlightUpdate.xml "$QL_SANDBOX/dangling/download/QuietlightUpdate.xml"
during_build 'touch "'"$QL_SANDBOX"'/built"'
while IFS='|' read -r what site message; do
    before=$(site_sums ro linked dangling)
    rm -f "$QL_SANDBOX/built"
    rc=0; err=$(stub_release "$QL_SANDBOX/$site" 1.0.8 2>&1) || rc=$?
    ql_log "$what: $rc $err"
    [[ $rc == 1 && $err == "quietlight-release: "*"$message"* ]] || ql_fail "$what: status $rc: $err"
    [[ $err != *$'\n'* ]] || ql_fail "$what: more than one line: $err"
    [[ $(site_sums ro linked dangling) == "$before" ]] || ql_fail "$what: the site changed"
    [[ ! -e $QL_SANDBOX/built ]] || ql_fail "$what: refused only after the build"
done <<'ROWS'
a read-only site|ro/site|cannot write the installer in
a document linked into a read-only place|linked|cannot write the document in
a document linked into a missing folder|dangling|the folder
ROWS

# The document cannot be renamed into place (a file mounted on it) once the installer is: the
# previous installer comes back.
if (( EUID == 0 )); then
    new_site "$S"
    stub_release "$S" 1.0.1 || ql_fail "cannot release 1.0.1"
    mount --bind "$S/download/QuietlightUpdate.xml" "$S/download/QuietlightUpdate.xml" ||
        ql_fail "cannot mount the document on itself"
    ql_at_exit umount "$S/download/QuietlightUpdate.xml"
    before=$(site_sums race)
    rc=0; err=$(stub_release "$S" 1.0.8 2>&1) || rc=$?
    ql_log "a document that cannot be renamed: $rc $err"
    [[ $rc == 1 && $err == "quietlight-release: cannot write "*"QuietlightUpdate.xml: "*"; the site is as it was" ]] || ql_fail "a document that cannot be renamed: status $rc: $err"
    [[ $(site_sums race) == "$before" ]] || ql_fail "a document that cannot be renamed: the site changed"
else
    ql_log "not root: the document mounted on itself is left out"
fi

# ---- a build folder used before with other settings, by a release or by hand: this command's
# settings or the project's defaults, whatever the folder held (the releases are refused after
# configuring)
BUILD=$QL_SANDBOX/build
cached() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD/build/CMakeCache.txt"; }
release_with() {   # release_with VERSION SETTING...: the key and URL, and the settings given
    local version=$1; shift
    "$RELEASE" release "$version" --key "$KEYS/maker/update-key.pem" --notes-en "$QL_SANDBOX/en" \
        --notes-fr "$QL_SANDBOX/fr" --site "$SITE" --tree "$QL_SOURCE_DIR" \
        --build-dir "$BUILD" -D QUIETLIGHT_UPDATE_PUBKEY="$key" \
        -D QUIETLIGHT_UPDATE_URL=https://localhost:1/ "$@"
}
settings_are_given_ones() {   # settings_are_given_ones WHAT VERSION
    local out
    out=$(release_with "$2" 2>/dev/null) && ql_fail "$2 was released"
    [[ $out == *"keeps only compiled objects"* ]] || ql_fail "$1: no word on what the build folder keeps: $out"
    [[ $(cached QUIETLIGHT_CA_BUNDLE) == "" && $(cached QUIETLIGHT_VENDOR) == QuietlightProject &&
       $(cached QUIETLIGHT_UPDATE_URL) == https://localhost:1/ && $(cached CMAKE_CXX_FLAGS) != *EARLIER* ]] ||
        ql_fail "$1: the kept build folder kept settings: CA '$(cached QUIETLIGHT_CA_BUNDLE)', vendor '$(cached QUIETLIGHT_VENDOR)', flags '$(cached CMAKE_CXX_FLAGS)'"
}
release_with 0.9.1 -D QUIETLIGHT_CA_BUNDLE=/etc/test-ca.pem -D QUIETLIGHT_VENDOR=EarlierVendor \
    -D CMAKE_CXX_FLAGS=-DEARLIER_RELEASE >/dev/null 2>&1 && ql_fail "0.9.1 was released"
[[ $(cached QUIETLIGHT_VENDOR) == EarlierVendor ]] || ql_fail "the first release's vendor was not set"
settings_are_given_ones "after a release" 0.9.2
BUILD=$QL_SANDBOX/by-hand
cmake -S "$QL_SOURCE_DIR" -B "$BUILD/build" -DQUIETLIGHT_TESTS=OFF -DQUIETLIGHT_CA_BUNDLE=/etc/test-ca.pem \
    -DQUIETLIGHT_VENDOR=HandVendor >/dev/null 2>&1 || ql_fail "cannot configure a build folder by hand"
settings_are_given_ones "after a build by hand" 0.9.3
ql_log "pass"
