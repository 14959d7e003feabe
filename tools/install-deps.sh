#!/usr/bin/env bash
# Installs whatever Debian packages are missing: those of tools/packages.txt, which building and
# playing the game need, and with --tests also those of tools/test-packages.txt, which the tests
# and the developer tools need. Does nothing when all are there, so it is cheap to run before
# every build.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$here/packages.txt")
case "${1:-}" in
  "") ;;
  --tests) lists+=("$here/test-packages.txt") ;;
  *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac
wanted=()
for list in "${lists[@]}"; do
  while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    wanted+=("$pkg")
  done < "$list"
done
# One query for all of them: this runs before every start of the game.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null | awk '/install ok installed/ {print $1}' || true)
missing=()
for pkg in "${wanted[@]}"; do
  grep -qx -- "${pkg%%:*}" <<<"$installed" || missing+=("$pkg")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi
