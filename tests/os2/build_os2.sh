#!/bin/sh
# Brings build-os2 up to date before the checks read it: builds it where it
# is configured, configures and builds it where a toolchain is at hand
# (WATCOM, or the one scripts/os2-toolchain.sh built), and otherwise skips
# (77): scripts/build-os2.sh makes the toolchain and the build.
#   build_os2.sh SOURCE_DIR BUILD_OS2_DIR HOST_TOOLS_DIR
top=$1 dir=$2 tools=$3
if [ -f "$dir/CMakeCache.txt" ]; then
  exec cmake --build "$dir"
fi
watcom=${WATCOM:-$dir/watcom/rel}
if [ ! -x "$watcom/binl64/wpp386" ]; then
  echo "no OS/2 build at $dir and no Open Watcom: scripts/build-os2.sh makes them"
  exit 77
fi
cmake -S "$top" -B "$dir" -G Ninja --toolchain "$top/cmake/os2-watcom.cmake" -DCMAKE_BUILD_TYPE=Release \
      -DQM_WERROR=ON -DQM_WATCOM="$watcom" -DQM_HOST_TOOLS="$tools" && cmake --build "$dir"
