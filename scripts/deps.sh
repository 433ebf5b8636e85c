#!/usr/bin/env bash
# Installs what is missing: the Debian packages of scripts/debian-packages.txt
# (building and running), and with --tests those of
# scripts/debian-packages-tests.txt and the npm packages of the test oracles.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
tests=0
[[ "${1:-}" == --tests ]] && tests=1

lists=("$here/debian-packages.txt")
((tests)) && lists+=("$here/debian-packages-tests.txt" "$here/debian-packages-i386.txt")
missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done < <(cat "${lists[@]}")

# The test oracles need npm; Debian's package brings it where Node.js came
# without it.
if ((tests)) && [[ -f "$top/tests/oracles/package.json" ]] && ! command -v npm >/dev/null; then
  missing+=(npm)
fi

if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "deps: missing Debian packages (install them as root): ${missing[*]}" >&2
    exit 1
  fi
  echo "deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # The 32-bit build's libraries come from Debian's i386 architecture.
  if [[ " ${missing[*]}" == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# npm packages used as independent oracles by the tests.
if ((tests)) && [[ -f "$top/tests/oracles/package.json" ]]; then
  if [[ ! -d "$top/tests/oracles/node_modules" ]]; then
    (cd "$top/tests/oracles" && npm ci --no-audit --no-fund --loglevel=error)
  fi
fi
