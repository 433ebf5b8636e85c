# Writes the installation diskette: a 1.44 MB FAT12 image, as OS/2 2.x
# formats it, holding the disk folder's files with the programs in place.
#
#   cmake -DDISK=<folder> -DPROGRAMS="NAME=<file>;..." -DOUT=<image>
#         -DLABEL=<volume label> -DMTOOLS=<folder of mformat, mmd, mcopy>
#         -P make_image.cmake
#
# Names go on the disk in upper case and must be 8.3 names (OS/2 2.x's FAT
# has no long names: none are written). Files keep their times. The image
# appears complete or not at all.
cmake_minimum_required(VERSION 3.25)

foreach(var DISK PROGRAMS OUT LABEL MTOOLS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "make_image: ${var} is not set")
  endif()
endforeach()

set(ENV{MTOOLS_NO_VFAT} 1)
set(ENV{MTOOLSRC} /dev/null)
set(img ${OUT}.tmp)
file(REMOVE ${img})

function(mtool)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    file(REMOVE ${img})
    message(FATAL_ERROR "make_image: ${ARGN} failed: ${out}")
  endif()
endfunction()

# One 8.3 component of a FAT name, in upper case.
function(fat_name name out)
  string(TOUPPER "${name}" upper)
  if(NOT upper MATCHES "^[A-Z0-9_~!#$%&'(){}^@`-]+(\\.[A-Z0-9_~!#$%&'(){}^@`-]+)?$" OR
     NOT upper MATCHES "^[^.]?[^.]?[^.]?[^.]?[^.]?[^.]?[^.]?[^.](\\.[^.]?[^.]?[^.])?$")
    file(REMOVE ${img})
    message(FATAL_ERROR "make_image: '${name}' is not an 8.3 name")
  endif()
  set(${out} ${upper} PARENT_SCOPE)
endfunction()

# A fixed serial number, so that one build's image is the next one's.
mtool(${MTOOLS}/mformat -i ${img} -C -f 1440 -v ${LABEL} -N 20000062 ::)

file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${DISK} ${DISK}/*)
list(SORT entries)
set(files)
foreach(rel ${entries})
  set(fat "")
  string(REPLACE "/" ";" parts "${rel}")
  foreach(part ${parts})
    fat_name("${part}" up)
    string(APPEND fat "/${up}")
  endforeach()
  if(IS_DIRECTORY ${DISK}/${rel})
    mtool(${MTOOLS}/mmd -i ${img} ::${fat})
  else()
    list(APPEND files "${fat}=${DISK}/${rel}")
  endif()
endforeach()
foreach(entry ${PROGRAMS})
  string(REGEX MATCH "^[^=]+" name "${entry}")
  string(REGEX REPLACE "^[^=]+=" "" path "${entry}")
  fat_name("${name}" up)
  list(FILTER files EXCLUDE REGEX "^/${up}=")
  list(APPEND files "/${up}=${path}")
endforeach()
foreach(entry ${files})
  string(REGEX MATCH "^[^=]+" fat "${entry}")
  string(REGEX REPLACE "^[^=]+=" "" path "${entry}")
  mtool(${MTOOLS}/mcopy -i ${img} -m -o ${path} ::${fat})
endforeach()
file(RENAME ${img} ${OUT})
