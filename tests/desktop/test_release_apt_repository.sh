#!/bin/bash
# The release tool's Debian package and signed apt repository, read by apt itself: the package's
# version is ordered by dpkg as the program orders ours; each release adds its package to the
# repository, signed by the repository key, whose public half the site publishes; a release
# stopped and killed at any step leaves the old repository whole for apt (or the new one, once
# switched), and the next release removes what it left; a document that cannot be written takes
# the repository back; a missing or other key, a tree without debian/ and a version apt would not
# take as an upgrade are refused in one line, the site unchanged; indexes changed after signing
# are refused by apt.

source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/fixtures/apt_lib.sh"
source "$(dirname "$0")/fixtures/release_lib.sh"

ql_sandbox
unset DISPLAY
RELEASE=$QL_SOURCE_DIR/tools/quietlight-release
: "${QL_VERSION_ORDER:=$QL_SOURCE_DIR/build/quietlight-version-order}"
[[ -x $QL_VERSION_ORDER ]] || ql_fail "no version comparison at $QL_VERSION_ORDER"
for tool in dpkg-buildpackage dh apt-ftparchive gpg apt-get; do
    command -v "$tool" >/dev/null || ql_skip "$tool is not installed"
done

# ---- the package's version: our version's table, and for every two rows dpkg orders the
# package versions as the program orders ours
mapfile -t ROWS <<'EOF'
0.9.9|0.9.9-1
1.0.0 Beta|1.0.0~beta-1
1.0.0 RC1|1.0.0~rc1-1
1.0.0 RC2|1.0.0~rc2-1
1.0.0 RC3|1.0.0~rc3-1
1.0.0|1.0.0-1
1.0.1|1.0.1-1
1.0.10 Beta|1.0.10~beta-1
1.0.10|1.0.10-1
1.2.0|1.2.0-1
2147483647.0.0|2147483647.0.0-1
EOF
for row in "${ROWS[@]}"; do
    ours=${row%|*} expected=${row#*|}
    got=$("$RELEASE" debian-version "$ours") || ql_fail "no Debian version for '$ours'"
    [[ $got == "$expected" ]] || ql_fail "the Debian version of '$ours' is $got, expected $expected"
done
for a in "${ROWS[@]}"; do
    for b in "${ROWS[@]}"; do
        program=$("$QL_VERSION_ORDER" "${a%|*}" "${b%|*}")
        if dpkg --compare-versions "${a#*|}" gt "${b#*|}"; then dpkg=1
        elif dpkg --compare-versions "${a#*|}" eq "${b#*|}"; then dpkg=0
        else dpkg=-1; fi
        [[ $program == "$dpkg" ]] ||
            ql_fail "'${a%|*}' against '${b%|*}': the program says $program, dpkg says $dpkg for ${a#*|} against ${b#*|}"
    done
done
rc=0; err=$("$RELEASE" debian-version "1.0.0 beta" 2>&1) || rc=$?
[[ $rc == 1 && $err == "quietlight-release: the version '1.0.0 beta' cannot be ordered"* ]] ||
    ql_fail "a version the program cannot order got a Debian version: $rc $err"

# ---- keys, and a source tree whose build is quick, with a debian/ of its own
KEYS=$QL_SANDBOX/keys
key=$("$RELEASE" keygen "$KEYS/update") || ql_fail "no update key"
"$RELEASE" repo-keygen "$KEYS/repo" >/dev/null || ql_fail "no repository key"
"$RELEASE" repo-keygen "$KEYS/other" >/dev/null || ql_fail "no second repository key"
[[ $(stat -c %a "$KEYS/repo/repo-key.asc") == 600 ]] || ql_fail "the repository's private key is readable by others"
rc=0; err=$("$RELEASE" repo-keygen "$KEYS/repo" 2>&1) || rc=$?
[[ $rc == 1 && $err == *"exists already; not overwriting a key" ]] || ql_fail "a key was overwritten: $rc $err"
# A key with a passphrase, which the tool cannot sign with unattended.
mkdir -m 0700 "$QL_SANDBOX/gpg"
gpg --homedir "$QL_SANDBOX/gpg" --batch -q --passphrase secret --quick-gen-key locked ed25519 sign never 2>/dev/null &&
    gpg --homedir "$QL_SANDBOX/gpg" --batch -q --pinentry-mode loopback --passphrase secret --armor \
        --export-secret-keys >"$KEYS/locked.asc" || ql_fail "no key with a passphrase"
gpgconf --homedir "$QL_SANDBOX/gpg" --kill all
printf '<p>Fixes</p>\n' >"$QL_SANDBOX/en"
printf '<p>Corrections</p>\n' >"$QL_SANDBOX/fr"

STUB=$QL_SANDBOX/stub
release_stub_tree "$STUB"
mkdir -p "$STUB/debian/source"
cat >"$STUB/debian/control" <<'CONTROL'
Source: quietlight
Section: utils
Priority: optional
Maintainer: Stub Maker <stub@example.org>
Build-Depends: debhelper-compat (= 13), cmake
Standards-Version: 4.6.2
Rules-Requires-Root: no

Package: quietlight
Architecture: any
Depends: ${misc:Depends}
Description: stub of the release tool's tests
 Its version and the settings given reach its build as they reach the real one's.
CONTROL
# The settings come from the environment, as the real debian/rules takes them.
printf '#!/usr/bin/make -f\n%%:\n\tdh $@\noverride_dh_auto_configure:\n\tdh_auto_configure -- "-DQUIETLIGHT_VERSION=$(QUIETLIGHT_VERSION)"\n' >"$STUB/debian/rules"
chmod +x "$STUB/debian/rules"
echo '3.0 (native)' >"$STUB/debian/source/format"
printf 'quietlight (0.1) unstable; urgency=medium\n\n  * Stub.\n\n -- Stub Maker <stub@example.org>  Mon, 04 Jan 2027 12:00:00 +0000\n' \
    >"$STUB/debian/changelog"

SITE=$QL_SANDBOX/site
release() {   # release VERSION [ARGS...]: the stub released into $SITE with the repository key
    local version=$1; shift
    "$RELEASE" release "$version" --key "$KEYS/update/update-key.pem" --notes-en "$QL_SANDBOX/en" \
        --notes-fr "$QL_SANDBOX/fr" --site "$SITE" --tree "$STUB" --build-dir "$QL_SANDBOX/build" \
        -D QUIETLIGHT_UPDATE_PUBKEY="$key" -D QUIETLIGHT_UPDATE_URL=https://localhost:1/ "$@"
}
with_key() { release "$@" --repo-key "$KEYS/repo/repo-key.asc"; }
# Every file, link and folder of the site, with each file's checksum.
site_sums() {
    (cd "$QL_SANDBOX" && find site -printf '%y %p %l %m\n' | sort && find site -type f -exec sha256sum {} + | sort)
}

# candidate: the version apt offers from the repository as it is now, read afresh; the
# package downloaded and checked against the index (so the pool holds what the index says).
apt_private "$QL_SANDBOX/apt" "file:$SITE/apt" "$SITE/apt/quietlight-archive-keyring.gpg"
candidate() {
    apt_fresh_lists
    apt_readable "$SITE"
    apt_get update >"$QL_SANDBOX/apt-update.out" 2>&1 || { cat "$QL_SANDBOX/apt-update.out"; return 1; }
    ! grep -q '^[WE]:' "$QL_SANDBOX/apt-update.out" || { cat "$QL_SANDBOX/apt-update.out"; return 1; }
    local version
    version=$(apt-cache "${APT_OPTIONS[@]}" policy quietlight | sed -n 's/^  Candidate: //p')
    rm -rf "$QL_SANDBOX/fetched" && mkdir -p "$QL_SANDBOX/fetched" && chmod 777 "$QL_SANDBOX/fetched"
    (cd "$QL_SANDBOX/fetched" && apt_get download "quietlight=$version") >/dev/null 2>&1 ||
        { echo "cannot download $version"; return 1; }
    echo "$version"
}
expect_candidate() {   # expect_candidate WHAT VERSION
    local got
    got=$(candidate) || ql_fail "$1: apt does not read the repository: $got"
    [[ $got == "$2" ]] || ql_fail "$1: apt offers '$got', expected $2"
}

# ---- two releases: apt reads each, signed by the key whose keyring the site publishes
with_key "1.0.0 Beta" >/dev/null || ql_fail "cannot release 1.0.0 Beta"
cmp -s "$SITE/apt/quietlight-archive-keyring.gpg" "$KEYS/repo/quietlight-archive-keyring.gpg" ||
    ql_fail "the site does not publish the repository key's public half"
expect_candidate "the first release" "1.0.0~beta-1"
[[ ! -e $STUB/obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE) && ! -e $STUB/debian/files ]] ||
    ql_fail "the package was built in the tree given"
with_key 1.0.1 >/dev/null || ql_fail "cannot release 1.0.1"
expect_candidate "the second release" "1.0.1-1"
[[ $(apt-cache "${APT_OPTIONS[@]}" madison quietlight | wc -l) == 2 ]] ||
    ql_fail "the repository does not list both versions: $(apt-cache "${APT_OPTIONS[@]}" madison quietlight)"
dpkg-deb -f "$QL_SANDBOX/fetched/"*.deb Version | grep -qx 1.0.1-1 || ql_fail "the pool's package is not 1.0.1-1"

# ---- refusals, before anything is built, in one line; the site as it was
DOC=$SITE/download/QuietlightUpdate.xml
NO_DEBIAN=$QL_SANDBOX/no-debian
cp -a "$STUB" "$NO_DEBIAN" && rm -rf "$NO_DEBIAN/debian"
# The repository lists a version the document does not (a release killed once switched).
cp -a "$SITE" "$QL_SANDBOX/site.saved"
sed -i 's/version="1.0.1"/version="1.0.0 RC1"/' "$DOC"
while IFS='|' read -r what command message; do
    before=$(site_sums)
    eval "set -- $command"
    rc=0; err=$("$@" 2>&1 >/dev/null) || rc=$?
    ql_log "$what: $rc $err"
    [[ $rc == 1 && $err == "quietlight-release: "*"$message"* && $err != *$'\n'* ]] ||
        ql_fail "$what: status $rc, said: $err (expected: $message)"
    [[ $(site_sums) == "$before" ]] || ql_fail "$what: the site changed"
done <<'EOF'
no key for a site with a repository|release 1.0.2|the site has an apt repository
another key|release 1.0.2 --repo-key "$KEYS/other/repo-key.asc"|is not the one whose public half the site publishes
no such key file|release 1.0.2 --repo-key "$KEYS/none.asc"|no repository key file
a key that is not OpenPGP|release 1.0.2 --repo-key "$KEYS/update/update-key.pem"|reading the repository key
a key with a passphrase|release 1.0.2 --repo-key "$KEYS/locked.asc"|signing with the repository key
a tree without debian/|with_key 1.0.2 --tree "$NO_DEBIAN"|has no debian/rules
not newer than the repository's|with_key 1.0.1|version 1.0.1-1 is not newer than 1.0.1-1, listed in the apt repository
EOF
rm -rf "$SITE" && cp -a "$QL_SANDBOX/site.saved" "$SITE"

# ---- stopped, then killed, at each step: apt reads the old repository (the new one once
# switched), whole; the next release removes what the killed one left
stop_release() {   # stop_release POINT VERSION: the release stopped at POINT, then killed
    rm -f "$QL_SANDBOX/stopped"
    QL_RELEASE_STOP_AT="$1:$QL_SANDBOX/stopped" ql_spawn "release-$1" \
        "$RELEASE" release "$2" --key "$KEYS/update/update-key.pem" --notes-en "$QL_SANDBOX/en" \
        --notes-fr "$QL_SANDBOX/fr" --site "$SITE" --tree "$STUB" --build-dir "$QL_SANDBOX/build" \
        --repo-key "$KEYS/repo/repo-key.asc" -D QUIETLIGHT_UPDATE_PUBKEY="$key" \
        -D QUIETLIGHT_UPDATE_URL=https://localhost:1/
    ql_wait_until 60 stopped || ql_fail "the release did not stop at $1"
    kill -KILL "$(<"$QL_SANDBOX/stopped")"
    ql_process_stop "release-$1" || true
    # What a killed release cannot end itself: the agent of its GnuPG home.
    local home
    for home in "$TMPDIR"/quietlight-gpg-*; do
        gpgconf --homedir "$home" --kill all && rm -rf "$home"
    done
}
stopped() {
    [[ -s $QL_SANDBOX/stopped ]] &&
        [[ $(awk '/^State:/ { print $2 }' "/proc/$(<"$QL_SANDBOX/stopped")/status") == T ]]
}
while IFS='|' read -r point version expected; do
    stop_release "$point" "$version"
    expect_candidate "killed at $point" "$expected"
done <<'EOF'
pooled|1.0.2|1.0.1-1
indexed|1.0.2|1.0.1-1
switched|1.0.2|1.0.2-1
EOF
# Killed once switched: the document was not written; the repository holds 1.0.2 already.
grep -q 'version="1.0.2"' "$DOC" && ql_fail "the document was written by a release killed before it"
rc=0; err=$(with_key 1.0.2 2>&1) || rc=$?
[[ $rc == 1 && $err == *"version 1.0.2-1 is not newer than 1.0.2-1, listed in the apt repository"* ]] ||
    ql_fail "a version the repository lists already was released again: $rc $err"
stop_release indexed 1.0.3
[[ -d $SITE/apt/.dists-new && -n $(ls "$SITE/apt/pool/main/q/quietlight/"*1.0.3*) ]] ||
    ql_fail "the killed release left nothing to remove: the test does not stop it where it should"
stop_release pooled 1.0.4
with_key 1.0.5 >/dev/null || ql_fail "cannot release 1.0.5 after the killed releases"
expect_candidate "after the killed releases" "1.0.5-1"
[[ ! -e $SITE/apt/.dists-new && -z $(find "$SITE/apt" -name '.update-*' -o -name '*1.0.3*' -o -name '*1.0.4*') ]] ||
    ql_fail "what the killed releases left is still there: $(find "$SITE/apt" -name '.*' -o -name '*1.0.[34]*')"
[[ $(apt-cache "${APT_OPTIONS[@]}" madison quietlight | awk '{ print $3 }' | tr '\n' ' ') == "1.0.5-1 1.0.2-1 1.0.1-1 1.0.0~beta-1 " ]] ||
    ql_fail "the repository lists $(apt-cache "${APT_OPTIONS[@]}" madison quietlight | awk '{ print $3 }' | tr '\n' ' ')"

# ---- the document cannot be renamed into place (a file mounted on it) once the repository is
# switched: the old repository comes back, and the whole site is as it was
if (( EUID == 0 )); then
    mount --bind "$DOC" "$DOC" || ql_fail "cannot mount the document on itself"
    ql_at_exit umount "$DOC"
    before=$(site_sums)
    rc=0; err=$(with_key 1.0.6 2>&1 >/dev/null) || rc=$?
    ql_log "a document that cannot be renamed: $rc $err"
    [[ $rc == 1 && $err == "quietlight-release: cannot write "*"QuietlightUpdate.xml: "*"; the site is as it was" ]] ||
        ql_fail "a document that cannot be renamed: status $rc: $err"
    [[ $(site_sums) == "$before" ]] || ql_fail "a document that cannot be renamed: the site changed: $(diff <(echo "$before") <(site_sums))"
    umount "$DOC"
    expect_candidate "after a document that could not be renamed" "1.0.5-1"
else
    ql_log "not root: the document mounted on itself is left out"
fi

# ---- indexes changed after signing: apt refuses them and offers nothing from them
sed -i 's/^Description: .*/Description: changed after signing/' "$SITE/apt/dists/stable/main/binary-"*/Packages
gzip -9n <"$SITE/apt/dists/stable/main/binary-"*/Packages >"$(echo "$SITE/apt/dists/stable/main/binary-"*/Packages.gz)"
apt_fresh_lists
rc=0; apt_get update >"$QL_SANDBOX/apt-update.out" 2>&1 || rc=$?
ql_log "apt on a changed index: $rc $(grep -E '^[WE]:' "$QL_SANDBOX/apt-update.out" | tr '\n' ' ')"
(( rc != 0 )) && grep -qE "Hash Sum mismatch|File has unexpected size" "$QL_SANDBOX/apt-update.out" || ql_fail "apt took a changed index: $(<"$QL_SANDBOX/apt-update.out")"
[[ -z $(apt-cache "${APT_OPTIONS[@]}" madison quietlight) ]] || ql_fail "apt lists packages from a changed index"
ql_log "pass"
