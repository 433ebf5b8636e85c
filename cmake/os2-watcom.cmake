# Cross toolchain for the OS/2 build: Open Watcom v2 on Linux making 32-bit
# OS/2 (LX) programs, through CMake's own OS2 + OpenWatcom platform.
#
# QM_WATCOM is the Open Watcom installation (binl64, h, lib386): WATCOM from
# the environment when set, else the one scripts/os2-toolchain.sh builds into
# the build folder (watcom/rel).
set(CMAKE_SYSTEM_NAME OS2)
set(CMAKE_SYSTEM_PROCESSOR x86)

if(NOT QM_WATCOM)
  if(DEFINED ENV{WATCOM} AND NOT "$ENV{WATCOM}" STREQUAL "")
    set(qm_watcom $ENV{WATCOM})
  else()
    set(qm_watcom ${CMAKE_BINARY_DIR}/watcom/rel)
  endif()
  set(QM_WATCOM ${qm_watcom} CACHE PATH "The Open Watcom v2 installation that builds the OS/2 programs")
endif()
if(NOT EXISTS ${QM_WATCOM}/binl64/wcl386 OR NOT EXISTS ${QM_WATCOM}/lib386/os2)
  message(FATAL_ERROR "No Open Watcom at ${QM_WATCOM}: set WATCOM, or build it with scripts/os2-toolchain.sh "
                      "(scripts/build-os2.sh does both)")
endif()
# The checks' own projects (try_compile) need it too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QM_WATCOM)

# The platform files and the tools read WATCOM (headers, wlink's system
# definitions); compiling and linking get it through a launcher, so that a
# build needs no settings of the shell.
set(ENV{WATCOM} ${QM_WATCOM})
if(NOT "$ENV{PATH}" MATCHES "^${QM_WATCOM}/binl64:")
  set(ENV{PATH} "${QM_WATCOM}/binl64:$ENV{PATH}")
endif()
set(ENV{INCLUDE} "${QM_WATCOM}/h/os2:${QM_WATCOM}/h")
set(QM_WATCOM_ENV ${CMAKE_COMMAND} -E env WATCOM=${QM_WATCOM} "PATH=$ENV{PATH}" "INCLUDE=$ENV{INCLUDE}")

set(CMAKE_C_COMPILER ${QM_WATCOM}/binl64/wcl386)
set(CMAKE_CXX_COMPILER ${QM_WATCOM}/binl64/wcl386)
set(CMAKE_LINKER ${QM_WATCOM}/binl64/wlink CACHE FILEPATH "")
set(CMAKE_AR ${QM_WATCOM}/binl64/wlib CACHE FILEPATH "")
set(QM_WRC ${QM_WATCOM}/binl64/wrc)
foreach(lang C CXX)
  set(CMAKE_${lang}_COMPILER_LAUNCHER ${QM_WATCOM_ENV})
  set(CMAKE_${lang}_LINKER_LAUNCHER ${QM_WATCOM_ENV})
endforeach()

# Each program names its own system (os2v2 or os2v2_pm) from its module
# definition, so the platform's "system os2v2" is not added to every link;
# the compiler checks compile without linking.
set(CMAKE_EXE_LINKER_FLAGS "" CACHE STRING "Flags of every program's link")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_FIND_ROOT_PATH ${QM_WATCOM})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
