#!/usr/bin/env bash
# The include check on small trees of its own: a planted screen or drawing include in a rule folder
# fails it, a clean tree passes, and an exception that is no longer needed fails it too.
set -euo pipefail
source_root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

tree() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/tools" "$work/tree/map" "$work/tree/units" "$work/tree/shell"
  cp "$source_root/tools/check-includes.sh" "$work/tree/tools/"
  printf '#include "battle/GameContext.h"\n' >"$work/tree/map/Clean.cpp"
  printf '#include "shell/Game.h"\n' >"$work/tree/shell/Screens.cpp"
  : >"$work/tree/tools/include-exceptions.txt"
}
check() { "$work/tree/tools/check-includes.sh" "$work/tree" >"$work/out" 2>&1; }

tree
check || fail "a clean tree was refused: $(cat "$work/out")"

for planted in '#include "shell/Game.h"' '#include "models/UnitDrawing.h"' '  #  include "shell/BattleScreen.h"'; do
  tree
  printf '%s\n' "$planted" >"$work/tree/units/Planted.h"
  if check; then fail "the planted line '$planted' passed"; fi
  grep -q "units/Planted.h:1" "$work/out" || fail "the report does not name the planted file: $(cat "$work/out")"
done

tree
printf '#include "shell/Game.h"\n' >"$work/tree/map/Listed.cpp"
echo map/Listed.cpp >"$work/tree/tools/include-exceptions.txt"
check || fail "a listed file was refused: $(cat "$work/out")"

tree
echo map/Clean.cpp >"$work/tree/tools/include-exceptions.txt"
if check; then fail "a listed file that no longer needs it passed"; fi
echo "The include check holds."
