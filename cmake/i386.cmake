# The 32-bit build of the host layer, in which the LX loader runs OS/2
# programs: the same compilers with -m32 and Debian's i386 libraries.
# Open Watcom code keeps its stack 4-byte aligned, so every function the
# layer enters from a program realigns its own (-mstackrealign). Files and
# times are as large as on the 64-bit host.
set(CMAKE_C_FLAGS_INIT "-m32 -mstackrealign -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-m32 -mstackrealign -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")
set(CMAKE_ASM_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")
