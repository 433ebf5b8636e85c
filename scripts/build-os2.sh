#!/usr/bin/env bash
# The OS/2 build: QM20SET.EXE, TXOS2INS.EXE and the payload programs
# QM20DEL.EXE and QM20INST.EXE as 32-bit LX executables made by Open
# Watcom from the same sources, and TARIX.IMG, the installation diskette
# that carries them, all in build-os2/.
#
#   scripts/build-os2.sh
#
# It installs what is missing (scripts/deps.sh), builds the Linux build's
# host tools that the OS/2 build runs (build/: implode packs the payload,
# os2ptr makes the start-up icon), takes the toolchain (WATCOM, or
# scripts/os2-toolchain.sh builds it once into build-os2/watcom from
# OW_SOURCE or ../shared/openwatcom), then configures and builds the preset
# os2. CMAKE_BUILD_PARALLEL_LEVEL limits the jobs.
#
# Exit codes: 0 built, 1 failed, 77 skipped: neither Open Watcom sources
# nor WATCOM (nothing to build with).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
start=$(date +%s)

scripts/deps.sh

rc=0
watcom=$(scripts/os2-toolchain.sh) || rc=$?
if ((rc == 77)); then
  echo "build-os2: skipped: no Open Watcom (set WATCOM, or OW_SOURCE to open-watcom-v2-src.tar.xz)" >&2
  exit 77
elif ((rc != 0)); then
  echo "build-os2: the toolchain could not be built" >&2
  exit 1
fi
watcom=$(tail -n 1 <<<"$watcom")

[[ -f build/CMakeCache.txt ]] || cmake --preset default
cmake --build build --target implode os2ptr

cmake --preset os2 -DQM_WATCOM="$watcom" -DQM_HOST_TOOLS="$top/build/bin"
cmake --build build-os2

echo "build-os2: made in $(($(date +%s) - start)) s, with Open Watcom at $watcom:"
for f in QM20SET.EXE TXOS2INS.EXE QM20DEL.EXE QM20INST.EXE TARIX.IMG; do
  printf '  %-13s %8d bytes\n' "$f" "$(stat -c %s "build-os2/$f")"
done
