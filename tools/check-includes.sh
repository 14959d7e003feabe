#!/usr/bin/env bash
# Holds the shape of the layers: the battle's rules (map/, units/, unitkinds/, battle/, opponent/)
# never include a header of the screens (shell/) or of the presentation (models/); what they need
# of the game around them comes through battle/GameContext.h.
# Files named in tools/include-exceptions.txt still include such headers until they move; a named
# file that no longer does is reported too, so the list can only shrink.
# Usage: tools/check-includes.sh [root]   (root: the source tree, this checkout by default)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
exceptions="$root/tools/include-exceptions.txt"
# Each folder is searched with its subfolders (units/sight/, units/fire/, ...).
rule_folders=(map units unitkinds battle opponent)

declare -A allowed=()
if [[ -f $exceptions ]]; then
  while read -r line; do
    [[ -z $line || $line == \#* ]] && continue
    allowed[$line]=1
  done <"$exceptions"
fi

status=0
declare -A offenders=()
for folder in "${rule_folders[@]}"; do
  [[ -d $root/$folder ]] || continue
  while IFS=: read -r file number text; do
    rel=${file#"$root"/}
    offenders[$rel]=1
    if [[ -z ${allowed[$rel]:-} ]]; then
      echo "$rel:$number: a rule file includes a screen or drawing header: $text"
      status=1
    fi
  done < <(grep -rnE --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(shell|models)/' "$root/$folder" || true)
done
for rel in "${!allowed[@]}"; do
  if [[ -z ${offenders[$rel]:-} ]]; then
    echo "$rel: no longer includes a screen or drawing header: take it off tools/include-exceptions.txt"
    status=1
  fi
done
((status == 0)) && echo "The rule folders include no screen or drawing header beyond the listed files."
exit "$status"
