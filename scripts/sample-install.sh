#!/usr/bin/env bash
# The main job: builds the project and runs the setup from the sample disk on
# the default machine. With --os2 the disk carries the OS/2 build's programs
# (build-os2/, made by scripts/build-os2.sh), which run through the 32-bit
# build's LX loader.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
os2=0
args=()
while (($#)); do
  case "$1" in
    --os2) os2=1 ;;
    --) args+=("$@"); break ;;
    *) args+=("$1") ;;
  esac
  shift
done
if ((os2)); then
  for p in QM20SET.EXE TXOS2INS.EXE; do
    if [[ ! -f build-os2/$p ]]; then
      echo "sample-install: build-os2/$p is not there: scripts/build-os2.sh makes the OS/2 build" >&2
      exit 2
    fi
  done
  scripts/deps.sh --tests
  cmake --preset i386 >/dev/null
  cmake --build --preset i386 --target os2lx
fi
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target sample_disk
if ((os2)); then
  # The sample disk with the LX programs in place of the Linux ones.
  disk=build/sample_disk/disk-os2
  rm -rf "$disk"
  cp -r build/sample_disk/disk "$disk"
  cp build-os2/QM20SET.EXE build-os2/TXOS2INS.EXE "$disk"/
  args=(--disk "$disk" "${args[@]}")
fi
exec build/sample_disk/run "${args[@]}"
