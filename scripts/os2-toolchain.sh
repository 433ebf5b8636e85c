#!/usr/bin/env bash
# The Open Watcom v2 cross toolchain that makes the OS/2 programs: compilers,
# linker, librarian, resource compiler and the OS/2 headers and libraries.
#
#   scripts/os2-toolchain.sh [CACHE]
#
# With WATCOM set to an installed Open Watcom (binl64/wpp386 in it), that one
# is used as it is. Otherwise the toolchain is built once from the source
# archive (OW_SOURCE, default ../shared/openwatcom/open-watcom-v2-src.tar.xz)
# into CACHE (default build-os2/watcom); a later run finds it there. The last
# line on standard output is the folder to use as WATCOM. The build's logs
# stay in CACHE/logs; the unpacked sources are removed once it has worked.
#
# Exit codes: 0 ready, 1 the build failed (the log says where), 77 there are
# neither sources nor WATCOM (nothing to build with).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

ready() { [[ -x "$1/binl64/wpp386" && -x "$1/binl64/wlink" && -x "$1/binl64/wrc" && -d "$1/lib386/os2" ]]; }

if [[ -n "${WATCOM:-}" ]]; then
  if ! ready "$WATCOM"; then
    echo "os2-toolchain: WATCOM=$WATCOM has no binl64/wpp386, wlink, wrc or lib386/os2" >&2
    exit 1
  fi
  echo "os2-toolchain: using WATCOM=$WATCOM" >&2
  echo "$WATCOM"
  exit 0
fi

src=${OW_SOURCE:-$top/../shared/openwatcom/open-watcom-v2-src.tar.xz}
cache=${1:-$top/build-os2/watcom}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
rel=$cache/rel
stamp=$rel/.source

if [[ ! -f "$src" ]]; then
  if ready "$rel"; then
    echo "os2-toolchain: $rel (built before; $src is gone)" >&2
    echo "$rel"
    exit 0
  fi
  echo "os2-toolchain: no Open Watcom sources at $src and no WATCOM" >&2
  exit 77
fi
src=$(cd "$(dirname "$src")" && pwd)/$(basename "$src")
# The archive's size and time tell whether the cached toolchain is its own.
id="$src $(stat -c '%s %Y' "$src")"
if ready "$rel" && [[ -f "$stamp" && "$(cat "$stamp")" == "$id" ]]; then
  echo "os2-toolchain: $rel (cached)" >&2
  echo "$rel"
  exit 0
fi

logs=$cache/logs
work=$cache/src
rm -rf "$rel" "$work" "$logs"
mkdir -p "$logs" "$work"
start=$(date +%s)
echo "os2-toolchain: building Open Watcom from $src into $cache (logs: $logs)" >&2

# step NAME COMMAND...: runs one step with its own log; a failure shows the
# log's end.
step() {
  local name=$1 began=$SECONDS
  shift
  if ! "$@" >"$logs/$name.log" 2>&1; then
    echo "os2-toolchain: step '$name' failed; the end of $logs/$name.log:" >&2
    tail -n 30 "$logs/$name.log" >&2
    return 1
  fi
  echo "os2-toolchain: $name: $((SECONDS - began)) s" >&2
}

# Runs two steps side by side where there is more than one core, else one
# after the other.
side_by_side() {
  local a=$1 b=$2
  if (($(nproc) > 1)); then
    step "$a" "${a//-/_}" &
    local first=$! rc=0
    step "$b" "${b//-/_}" || rc=1
    wait "$first" || rc=1
    return "$rc"
  fi
  step "$a" "${a//-/_}" && step "$b" "${b//-/_}"
}

# builder TARGET FILTER... PROJECT...: Open Watcom's builder in each project
# folder, one after the other (it runs one job at a time).
builder_in() {
  local target=$1 filter=$2
  shift 2
  local p
  for p in "$@"; do
    # shellcheck disable=SC2086
    (cd "$OWROOT/bld/$p" && builder $target $filter) || { echo "builder $target failed in $p"; return 1; }
  done
}

step unpack tar -xJf "$src" -C "$work"
export OWROOT=$work/open-watcom-v2 OWTOOLS=GCC OWDOCBUILD=0 OWGUINOBUILD=1 OWNOWGML=1 OWDISTRBUILD=0
unset WATCOM INCLUDE
cd "$OWROOT"
# Open Watcom's own settings script is not written for set -u.
set +u
# shellcheck disable=SC1091
. ./cmnvars.sh >"$logs/env.log"
set -u
mkdir -p "$OWROOT/build/$OWOBJDIR"

# wmake is bootstrapped with GNU make (serially: its makefile is not made
# for -j), then builder with wmake.
step wmake bash -c "mkdir -p '$OWROOT/bld/wmake/$OWOBJDIR' && cd '$OWROOT/bld/wmake/$OWOBJDIR' && make -f ../posmake TARGETDEF=-D__LINUX__"
step builder bash -c "mkdir -p '$OWROOT/bld/builder/$OWOBJDIR' && cd '$OWROOT/bld/builder/$OWOBJDIR' && '$OWROOT/build/$OWOBJDIR/wmake' -f ../preboot"

# The bootstrap tools, in the order they need each other; the two
# compilers, the largest, need only the code generator and the tools
# before it, so they build side by side.
step boot builder_in boot "" watcom builder yacc cpp fe_misc orl nwlib wres rc/rc wstrip dwarf/dw wl owl wasm \
  cfloat cg/intel/386
boot_c() { builder_in boot "" cc/386 lib_misc; }
boot_cpp() { builder_in boot "" plusplus/386 omftools; }
side_by_side boot-c boot-cpp

# The released files: the Linux host tools, and the OS/2 headers and
# libraries. The two need nothing of each other.
host_tools() {
  builder_in rel "os_linux cpu_x64 .and" watcom cfloat orl dwarf owl wres lib_misc &&
    builder_in rel "os_linux cpu_x64 .and target_386 .and" cg cc plusplus &&
    builder_in rel "os_linux cpu_x64 .and" nwlib wl rc/rc exedump wstrip wcl wasm wmake
}
os2_libraries() {
  builder_in rel os_os2 hdr &&
    builder_in rel "os_os2 cpu_386 .and" os2api clib mathlib fpuemu cpplib
}
side_by_side host-tools os2-libraries

if ! ready "$OWROOT/rel"; then
  echo "os2-toolchain: the build ended without wpp386, wlink, wrc or lib386/os2 in $OWROOT/rel" >&2
  exit 1
fi
cd "$cache"
mv "$OWROOT/rel" "$rel"
rm -rf "$work"
echo "$id" >"$stamp"
echo "os2-toolchain: built $rel in $(($(date +%s) - start)) s on $(nproc) cores ($(du -sh "$rel" | cut -f1))" >&2
echo "$rel"
