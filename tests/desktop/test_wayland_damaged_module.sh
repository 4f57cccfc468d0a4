#!/bin/bash
# A damaged layer-shell module on sway costs one line on stderr, never a crash: missing,
# unreadable, empty, garbage, and cut short (a copy that stopped part-way, which the dynamic
# loader would map past the end of the file). Each time the program runs as on a compositor
# without layer-shell: it names no layer-shell overlay, dims nothing (--dim-now refused) and
# ends at SIGTERM with status 0.

source "$(dirname "$0")/lib/sway_harness.sh"
source "$(dirname "$0")/fixtures/core_lib.sh"

MODULE_NAME=quietlight-layer-shell.so
MODULE=$QL_PREFIX/libexec/quietlight/$MODULE_NAME
[[ -r $MODULE ]] || ql_fail "no layer-shell module at $MODULE"

ql_wl_start

# A tree of the program's own, whose module each case damages.
tree=$QL_SANDBOX/tree
mkdir -p "$tree/bin" "$tree/libexec"
cp -a "$QL_PREFIX/bin/quietlight" "$tree/bin/"
cp -a "$QL_PREFIX/libexec/quietlight" "$tree/libexec/"
module=$tree/libexec/quietlight/$MODULE_NAME
# The end of the module's last loaded segment in the file (readelf: offset + size in the file).
loaded_end=0
while read -r offset size; do
    (( offset + size > loaded_end )) && loaded_end=$(( offset + size ))
done < <(readelf -lW "$MODULE" | awk '$1 == "LOAD" { print $2, $5 }')
(( loaded_end > 0 )) || ql_fail "cannot read the module's segments"

# damage CASE: the module as CASE leaves it.
damage() {
    rm -f "$module"
    case $1 in
        missing) ;;
        unreadable) cp "$MODULE" "$module"; chmod 000 "$module" ;;
        empty) : >"$module" ;;
        garbage) head -c 20000 /dev/urandom >"$module" ;;
        cut-short) head -c $(( loaded_end / 2 )) "$MODULE" >"$module" ;;
    esac
    ql_wayland_own "$tree"
}

# The one line of each case (the module's path as the program finds it, beside its executable).
loaded=$tree/bin/../libexec/quietlight/$MODULE_NAME
declare -A SAID=(
    [missing]="quietlight: the layer-shell module $MODULE_NAME is missing"
    [unreadable]="quietlight: cannot load $loaded: it is unreadable: Permission denied"
    [empty]="quietlight: cannot load $loaded: it is not a shared library (no ELF header)"
    [garbage]="quietlight: cannot load $loaded: it is not a shared library (no ELF header)"
    [cut-short]="quietlight: cannot load $loaded: it is cut short (a part the loader maps lies past its end)"
)

started_or_ended() { grep -q '^quietlight desktop: ' "$QL_APP_ERR" || ! ql_app_running; }

for case in missing unreadable empty garbage cut-short; do
    ql_log "---- the module $case"
    damage "$case"
    QL_APP=$tree/bin/quietlight ql_app_start
    ql_wait_until 15 started_or_ended || true
    if ! ql_app_running; then
        rc=0
        ql_app_wait_exit 1 || rc=$?
        ql_fail "the program ended (status $rc) with the module $case: $(tail -n 5 "$QL_APP_ERR")"
    fi
    grep -q '^quietlight desktop: ' "$QL_APP_ERR" ||
        ql_fail "no desktop line with the module $case: $(cat "$QL_APP_ERR")"
    [[ $(grep -c 'layer-shell module\|cannot load' "$QL_APP_ERR") == 1 ]] ||
        ql_fail "not one line about the module $case: $(cat "$QL_APP_ERR")"
    grep -qxF "${SAID[$case]}" "$QL_APP_ERR" ||
        ql_fail "the module $case: expected '${SAID[$case]}', stderr: $(cat "$QL_APP_ERR")"
    ! grep -q 'overlay: layer-shell' "$QL_APP_ERR" ||
        ql_fail "a layer-shell overlay named without its module: $(grep '^quietlight desktop: ' "$QL_APP_ERR")"
    rc=0
    _ql_as timeout 10 "$tree/bin/quietlight" --dim-now 2>/dev/null || rc=$?
    (( rc == 1 )) || ql_fail "--dim-now ended $rc with the module $case, expected 1 (refused)"
    rc=0
    ql_app_stop 10 || rc=$?
    (( rc == 0 )) || ql_fail "ended with status $rc at SIGTERM with the module $case"
done
core_no_assertions
