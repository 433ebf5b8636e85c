# The OS/2 import ordinals: which function each module exports under which
# ordinal, from Open Watcom's OS/2 import definitions
# (bld/os2api/lib386/*.def: "LIBRARY DOSCALLS", then "Name @ordinal" lines).
# An LX program imports by module and ordinal; this table names each one, so
# that the checks and the loader can bind it to the host layer's function of
# that name.
#
# The table is written at configure time to ${CMAKE_BINARY_DIR}/os2/ordinals.tsv,
# one line per export, MODULE<TAB>ORDINAL<TAB>NAME (module upper case as in
# LIBRARY, ordinal decimal, the name as the .def spells it; a name that the
# .def lists twice under one ordinal gives two lines). QM_OS2_ORDINALS holds
# its path, or is empty when no Open Watcom source is there.

# Where the .def files come from: the source archive (read in place, only
# those members) or an unpacked tree.
if(DEFINED ENV{OW_SOURCE})
  set(qm_ow_default $ENV{OW_SOURCE})
elseif(EXISTS ${PROJECT_SOURCE_DIR}/../shared/openwatcom/open-watcom-v2-src.tar.xz)
  get_filename_component(qm_ow_default ${PROJECT_SOURCE_DIR}/../shared/openwatcom/open-watcom-v2-src.tar.xz
                         ABSOLUTE)
else()
  set(qm_ow_default "")
endif()
set(QM_OW_SOURCE "${qm_ow_default}" CACHE FILEPATH
    "Open Watcom v2 sources: the archive open-watcom-v2-src.tar.xz or an unpacked tree")

# The .def files of TREE (the tree's top or the folder above it).
function(qm_ow_def_files tree out)
  file(GLOB defs ${tree}/bld/os2api/lib386/*.def ${tree}/open-watcom-v2/bld/os2api/lib386/*.def)
  list(SORT defs)
  set(${out} ${defs} PARENT_SCOPE)
endfunction()

# Writes the table from the .def text in TEXT_FILE to OUT.
function(qm_os2_write_ordinals text_file out)
  file(STRINGS ${text_file} lines)
  set(module "")
  set(table "")
  foreach(line ${lines})
    if(line MATCHES "^LIBRARY[ \t]+([A-Za-z0-9_]+)")
      string(TOUPPER ${CMAKE_MATCH_1} module)
    elseif(module AND line MATCHES "^[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]+@([0-9]+)")
      math(EXPR ordinal "${CMAKE_MATCH_2}")
      string(APPEND table "${module}\t${ordinal}\t${CMAKE_MATCH_1}\n")
    endif()
  endforeach()
  if(table STREQUAL "")
    message(FATAL_ERROR "OS/2 ordinals: no exports in the import definitions of ${QM_OW_SOURCE}")
  endif()
  file(WRITE ${out}.tmp "${table}")
  file(RENAME ${out}.tmp ${out})
endfunction()

function(qm_os2_ordinal_table)
  set(out ${CMAKE_BINARY_DIR}/os2/ordinals.tsv)
  set(src "${QM_OW_SOURCE}")
  if(src STREQUAL "" OR NOT EXISTS "${src}")
    if(NOT src STREQUAL "")
      message(STATUS "OS/2 ordinals: ${src} is not there; no table")
    endif()
    set(QM_OS2_ORDINALS "" CACHE INTERNAL "The OS/2 import ordinal table (MODULE, ORDINAL, NAME)")
    return()
  endif()
  get_filename_component(src ${src} ABSOLUTE)
  if(IS_DIRECTORY ${src})
    qm_ow_def_files(${src} inputs)
    if(NOT inputs)
      message(FATAL_ERROR "OS/2 ordinals: ${src} has no bld/os2api/lib386/*.def")
    endif()
  else()
    set(inputs ${src})
  endif()
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${inputs} ${CMAKE_CURRENT_FUNCTION_LIST_FILE})

  set(stale FALSE)
  if(NOT EXISTS ${out} OR NOT EXISTS ${out}.source)
    set(stale TRUE)
  else()
    file(READ ${out}.source made_from)
    if(NOT made_from STREQUAL src)
      set(stale TRUE)
    endif()
    foreach(f ${inputs} ${CMAKE_CURRENT_FUNCTION_LIST_FILE})
      if(${f} IS_NEWER_THAN ${out})
        set(stale TRUE)
      endif()
    endforeach()
  endif()

  if(stale)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/os2)
    set(text ${CMAKE_BINARY_DIR}/os2/imports.def.txt)
    if(IS_DIRECTORY ${src})
      file(WRITE ${text} "")
      foreach(f ${inputs})
        file(READ ${f} part)
        file(APPEND ${text} "${part}\n")
      endforeach()
    else()
      # Only the import definitions are unpacked, straight into one text.
      execute_process(COMMAND tar -xJOf ${src} --wildcards "open-watcom-v2/bld/os2api/lib386/*.def"
                      OUTPUT_FILE ${text} RESULT_VARIABLE rc ERROR_VARIABLE err)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "OS/2 ordinals: cannot read the import definitions of ${src}: ${err}")
      endif()
    endif()
    qm_os2_write_ordinals(${text} ${out})
    file(REMOVE ${text})
    file(WRITE ${out}.source "${src}")
    message(STATUS "OS/2 ordinals: ${out}")
  endif()
  set(QM_OS2_ORDINALS ${out} CACHE INTERNAL "The OS/2 import ordinal table (MODULE, ORDINAL, NAME)")
endfunction()

qm_os2_ordinal_table()
