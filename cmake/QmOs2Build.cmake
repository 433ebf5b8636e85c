# The OS/2 flavour of the program helpers (cmake/os2-watcom.cmake, preset
# os2): the same calls as the Linux build's, made with Open Watcom. Programs
# are 32-bit LX executables linked with wlink from their objects and Open
# Watcom's C runtime, named and exported by their module definitions, with
# their resources bound after the link (wlink binds resources only into NE
# and PE files).

# Product code keeps to the C++ of Open Watcom (-zastd=c++0x). Level 4
# warnings, but not the one for an unused parameter: a window or callback
# procedure has the parameters its type gives it.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-zastd=c++0x>" -w4 -wcd=726)
if(QM_WERROR)
  add_compile_options(-we)
endif()

# Host tools from the Linux build: the compressor that packs the payload and
# the pointer maker. Imported under the Linux build's target names, so the
# product's CMake code names them the same way in both builds.
set(QM_HOST_TOOLS ${PROJECT_SOURCE_DIR}/build/bin CACHE PATH
    "Folder of the Linux build's tools (implode, os2ptr) that the OS/2 build runs")
foreach(tool implode os2ptr)
  if(NOT EXISTS ${QM_HOST_TOOLS}/${tool})
    message(FATAL_ERROR "The OS/2 build needs the Linux build's ${tool} in ${QM_HOST_TOOLS} "
                        "(scripts/build-os2.sh builds it first; or set QM_HOST_TOOLS)")
  endif()
  add_executable(${tool} IMPORTED)
  set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION ${QM_HOST_TOOLS}/${tool})
endforeach()

# A static library of OS/2 code: qm_add_os2_library(TARGET SOURCES ...
# [INCLUDES dirs...] [LIBS ...]).
function(qm_add_os2_library target)
  cmake_parse_arguments(L "" "" "SOURCES;INCLUDES;LIBS" ${ARGN})
  add_library(${target} STATIC ${L_SOURCES})
  target_include_directories(${target} PUBLIC ${L_INCLUDES})
  target_link_libraries(${target} PUBLIC ${L_LIBS})
endfunction()

# wlink directives from a module-definition file: NAME (module name and,
# with WINDOWAPI, a Presentation Manager program), DESCRIPTION, STACKSIZE,
# HEAPSIZE and EXPORTS (each name resident, as OS/2's linker keeps the
# names it is given without ordinals).
function(qm_os2_link_directives def out)
  file(STRINGS ${def} lines)
  set(system os2v2)
  set(text "")
  set(section "")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*;.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(line MATCHES "^NAME[ \t]+([A-Za-z0-9_$]+)(.*)")
      string(APPEND text "option modname=${CMAKE_MATCH_1}\n")
      if(CMAKE_MATCH_2 MATCHES "WINDOWAPI")
        set(system os2v2_pm)
      endif()
      set(section "")
    elseif(line MATCHES "^DESCRIPTION[ \t]+'([^']*)'")
      string(APPEND text "option description '${CMAKE_MATCH_1}'\n")
      set(section "")
    elseif(line MATCHES "^STACKSIZE[ \t]+([0-9]+)")
      string(APPEND text "option stack=${CMAKE_MATCH_1}\n")
      set(section "")
    elseif(line MATCHES "^HEAPSIZE[ \t]+([0-9]+)")
      string(APPEND text "option heapsize=${CMAKE_MATCH_1}\n")
      set(section "")
    elseif(line MATCHES "^(EXPORTS|IMPORTS|SEGMENTS|PROTMODE|DATA|CODE)")
      set(section ${CMAKE_MATCH_1})
    elseif(section STREQUAL "EXPORTS" AND line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)")
      string(APPEND text "export ${CMAKE_MATCH_1} resident\n")
    elseif(NOT line STREQUAL "" AND NOT section STREQUAL "EXPORTS")
      message(FATAL_ERROR "${def}: the OS/2 build does not know the statement '${line}'")
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${out} CONTENT "system ${system}\n${text}")
endfunction()

# An OS/2 program: qm_add_os2_program(TARGET [OUTPUT_NAME name]
#     (DEF file.def | MODULE_NAME name) [RC file.rc] SOURCES ... [LIBS ...]
#     [MODULE_LIBRARY])
# TARGET_objects holds its objects (its usage requirements reach the
# program); MODULE_LIBRARY, which serves the Linux build's tests, makes only
# an empty TARGET_module here.
function(qm_add_os2_program target)
  cmake_parse_arguments(P "MODULE_LIBRARY" "OUTPUT_NAME;RC;DEF;MODULE_NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${target}_objects OBJECT ${P_SOURCES})
  target_link_libraries(${target}_objects PUBLIC ${P_LIBS})
  add_executable(${target})
  target_link_libraries(${target} PRIVATE ${target}_objects ${P_LIBS})
  set_target_properties(${target} PROPERTIES LINKER_LANGUAGE CXX)
  if(P_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${P_OUTPUT_NAME} SUFFIX "")
  endif()
  set(lnk ${CMAKE_CURRENT_BINARY_DIR}/${target}.lnk)
  if(P_DEF)
    if(NOT IS_ABSOLUTE ${P_DEF})
      set(P_DEF ${CMAKE_CURRENT_SOURCE_DIR}/${P_DEF})
    endif()
    qm_os2_link_directives(${P_DEF} ${lnk})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${P_DEF})
  else()
    file(CONFIGURE OUTPUT ${lnk} CONTENT "system os2v2_pm\noption modname=${P_MODULE_NAME}\n")
  endif()
  target_link_options(${target} PRIVATE "@${lnk}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${lnk})
  if(P_RC)
    qm_add_resources(${target} ${P_RC})
  endif()
  if(P_MODULE_LIBRARY)
    add_library(${target}_module INTERFACE)
  endif()
endfunction()

# qm_add_resources(target script.rc [DEPENDS files...] [INCLUDES dirs...]):
# compiles the script with wrc into TARGET's .res and binds it into the
# program after every link. The script's own folder, INCLUDES and Open
# Watcom's OS/2 headers are searched for its #includes; the files that it
# #includes from its own folder, and DEPENDS, rebuild it.
function(qm_add_resources target script)
  cmake_parse_arguments(R "" "" "DEPENDS;INCLUDES" ${ARGN})
  get_target_property(bound ${target} QM_RESOURCES_BOUND)
  if(bound)
    message(FATAL_ERROR "${target}: an OS/2 program binds one resource script")
  endif()
  set_target_properties(${target} PROPERTIES QM_RESOURCES_BOUND TRUE)
  qm_resource_script(${script} src)
  get_filename_component(name ${src} NAME_WE)
  get_filename_component(srcdir ${src} DIRECTORY)
  set(res ${CMAKE_CURRENT_BINARY_DIR}/${target}.res.d/${name}.res)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${target}.res.d)

  set(incs -i=${srcdir})
  foreach(d ${R_INCLUDES})
    get_filename_component(d ${d} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND incs -i=${d})
  endforeach()
  list(APPEND incs -i=${QM_WATCOM}/h/os2)

  set(deps ${src} ${R_DEPENDS})
  if(EXISTS ${src})
    file(STRINGS ${src} included REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"]+\"")
    foreach(line ${included})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" file "${line}")
      if(EXISTS ${srcdir}/${file})
        list(APPEND deps ${srcdir}/${file})
      endif()
    endforeach()
  endif()

  add_custom_command(
    OUTPUT ${res}
    COMMAND ${QM_WATCOM_ENV} ${QM_WRC} -q -r -bt=os2 ${incs} -fo=${res} ${src}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${target}.res.d
    DEPENDS ${deps}
    COMMENT "Compiling resources ${script}"
    VERBATIM)
  add_custom_target(${target}_resources DEPENDS ${res})
  add_dependencies(${target} ${target}_resources)
  # A new .res links and binds the program again.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${res})
  # wrc writes the program anew, open to everyone: it gets the linker's mode.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${QM_WATCOM_ENV} ${QM_WRC} -q -bt=os2 ${res} $<TARGET_FILE:${target}>
    COMMAND chmod 755 $<TARGET_FILE:${target}>
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${target}.res.d
    COMMENT "Binding resources into $<TARGET_FILE_NAME:${target}>"
    VERBATIM)
endfunction()
