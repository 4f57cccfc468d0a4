#!/bin/bash
# Every text the program passes through the translation catalogs has a French translation in
# the catalog of its folder, and each translation keeps the printf placeholders of its English
# text.
#
#   check_catalogs.sh SOURCE_DIR
#
# The texts are extracted from the sources with xgettext, by the same markers the program uses
# (wxGetTranslation, _, wxTRANSLATE, wxPLURAL). Prints each missing or faulty text; exit 1 then.
set -euo pipefail
src=${1:?usage: check_catalogs.sh SOURCE_DIR}
po_dir=$src/resources/translations

# Catalog: the program folders whose texts it holds.
catalogs=(
  "Quietlight:base app dimmer tray"
  "nwx:ui update"
  "nlibwx:net"
)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0

for entry in "${catalogs[@]}"; do
  domain=${entry%%:*}
  po=$po_dir/${domain}_fr.po
  sources=()
  for dir in ${entry#*:}; do
    [[ -d $src/$dir ]] || continue
    while IFS= read -r -d '' f; do sources+=("$f"); done \
      < <(find "$src/$dir" \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
  done
  (( ${#sources[@]} )) || continue
  pot=$tmp/$domain.pot
  xgettext --from-code=UTF-8 --language=C++ --force-po -o "$pot" \
    -k -k_ -kwxTRANSLATE -kwxPLURAL:1,2 \
    -kwxGetTranslation:1,1t -kwxGetTranslation:1,2t \
    -kwxGetTranslation:1,2,3t -kwxGetTranslation:1,2,4t \
    "${sources[@]}"
  if [[ ! -f $po ]]; then
    echo "missing catalog source $po for the texts of: ${entry#*:}"
    status=1
    continue
  fi

  # The catalog merged with the texts of the sources: no guessing of near matches, and it
  # carries the format flags xgettext found in the sources.
  merged=$tmp/$domain.merged.po
  msgmerge -q -N --no-wrap -o "$merged" "$po" "$pot"
  # msgmerge writes no file when neither side holds a text (folders without translatable texts).
  [[ -f $merged ]] || continue

  # Untranslated or fuzzy entries count as missing.
  if ! msgcmp -N "$po" "$pot" >/dev/null 2>&1; then
    echo "== texts without a French translation in ${po#"$src"/}:"
    msgattrib --untranslated --no-obsolete --no-wrap "$merged" | sed '1,/^$/d'
    msgattrib --only-fuzzy --no-obsolete --no-wrap "$merged" | sed '1,/^$/d'
    status=1
  fi

  # msgfmt compares the placeholders of every translation with its English text.
  if ! msgfmt --check-format -o /dev/null "$merged" 2>"$tmp/$domain.fmt"; then
    echo "== translations whose placeholders differ from the English text in ${po#"$src"/}:"
    cat "$tmp/$domain.fmt"
    status=1
  fi
done

(( status == 0 )) && echo "every translatable text has a French translation with the same placeholders"
exit $status
