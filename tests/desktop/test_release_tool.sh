#!/bin/bash
# The release tool refuses, in one line and before changing anything, what would break the
# update site: a version clients would not take as newer, one the comparison cannot order, notes
# an XML document cannot hold, a key that is not the build's. A document that is a symbolic
# link stays one.

source "$(dirname "$0")/lib/harness.sh"

ql_sandbox
RELEASE=$QL_SOURCE_DIR/tools/quietlight-release
: "${QL_CORE_LIBRARY:=$QL_SOURCE_DIR/build/libquietlight_core.a}"
[[ -f $QL_CORE_LIBRARY ]] || ql_fail "no core library at $QL_CORE_LIBRARY"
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
ql_log "pass"
