# Project-wide compile settings and small helpers.

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(QM_WERROR)
  add_compile_options(-Werror)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-stringop-truncation -Wno-format-truncation)
  # g++ 12 at -O2 and above warns falsely inside std::string's operator+.
  if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-restrict)
  endif()
endif()

if(QM_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(QM_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QM_FUZZ needs clang (use the fuzz preset)")
  endif()
  # A sanitizer report ends the run, so that a fuzzer fails on it.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

# Adds DIR itself when it has a CMakeLists.txt, otherwise each child folder
# of DIR that has one, in name order.
function(qm_add_children dir)
  set(base ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  if(EXISTS ${base}/CMakeLists.txt)
    add_subdirectory(${dir})
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${base} ${base}/*)
  list(SORT children)
  foreach(child ${children})
    if(EXISTS ${base}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# A libFuzzer target: qm_add_fuzzer(NAME SOURCES... LIBS ...). Every fuzzer
# gets the host path as argv[0] (fuzz/support/argv0.cpp) and may have a
# machine of its own (fuzz_machine.h).
function(qm_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/support/argv0.cpp
                         ${PROJECT_SOURCE_DIR}/fuzz/support/fuzz_machine.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/support)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
  # `fuzzers` builds them all without the rest of the tree.
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
  add_dependencies(fuzzers ${name})
endfunction()

# The OS/2 API as one link target for programs: the toolkit-shaped headers
# of platform/include, the C runtime's headers, and every host-layer
# library that exists (set up once the platform folders have been added).
# The layer's internal headers are not on this path.
function(qm_define_os2api)
  add_library(os2api INTERFACE)
  target_include_directories(os2api INTERFACE ${PROJECT_SOURCE_DIR}/platform/include
                                               ${PROJECT_SOURCE_DIR}/platform/crt/include)
  # os2host: the same libraries with the layer's internal headers, for the
  # layer's own tools, probes and tests.
  add_library(os2host INTERFACE)
  target_include_directories(os2host INTERFACE ${PROJECT_SOURCE_DIR}/platform/include)
  foreach(lib os2core doscalls pmgpi pmwin pmwp)
    if(TARGET ${lib})
      target_link_libraries(os2api INTERFACE $<LINK_ONLY:${lib}>)
      target_link_libraries(os2host INTERFACE ${lib})
    endif()
  endforeach()
  if(TARGET initext)
    target_include_directories(os2host INTERFACE ${PROJECT_SOURCE_DIR}/platform/mmpm)
  endif()
endfunction()

# Binds OS/2 code to the machine's C runtime as an OS/2 linker binds a
# module to its compiler's static runtime: the objects of OBJLIB and the
# runtime's own are linked into one relocatable object, OUT, in which the
# runtime's names (fopen, itoa, atoi) are local. They mean the OS/2 runtime
# in that code only, and the C library's everywhere else in the process.
# LOCAL names more symbols to keep inside the object (a program's main, when
# a test links the program's code as a library).
function(qm_bind_crt objlib out)
  cmake_parse_arguments(B "" "" "LOCAL" ${ARGN})
  set(local --localize-symbols=${QM_CRT_SYMBOLS})
  foreach(sym ${B_LOCAL})
    list(APPEND local --localize-symbol=${sym})
  endforeach()
  get_filename_component(name ${out} NAME)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_LINKER} -r -o ${out}.tmp "$<TARGET_OBJECTS:${objlib}>" "$<TARGET_OBJECTS:os2crt>"
    COMMAND ${CMAKE_OBJCOPY} ${local} ${out}.tmp ${out}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${out}.tmp
    DEPENDS ${objlib} os2crt "$<TARGET_OBJECTS:${objlib}>" "$<TARGET_OBJECTS:os2crt>" ${QM_CRT_SYMBOLS}
    COMMAND_EXPAND_LISTS VERBATIM
    COMMENT "Linking ${name} with the C runtime")
endfunction()

# A static library of one object that qm_bind_crt makes.
function(qm_library_of_bound target object)
  add_library(${target} STATIC ${object})
  set_source_files_properties(${object} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  set_target_properties(${target} PROPERTIES LINKER_LANGUAGE CXX)
endfunction()

# A static library of OS/2 code (product code the programs share):
# qm_add_os2_library(TARGET SOURCES ... [INCLUDES dirs...] [LIBS ...])
# INCLUDES are public include folders; LIBS are linked publicly.
function(qm_add_os2_library target)
  cmake_parse_arguments(L "" "" "SOURCES;INCLUDES;LIBS" ${ARGN})
  add_library(${target}_objects OBJECT ${L_SOURCES})
  target_include_directories(${target}_objects PUBLIC ${L_INCLUDES})
  target_link_libraries(${target}_objects PUBLIC os2api ${L_LIBS})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}.module.o)
  qm_bind_crt(${target}_objects ${out})
  qm_library_of_bound(${target} ${out})
  target_include_directories(${target} INTERFACE ${L_INCLUDES})
  target_link_libraries(${target} INTERFACE os2api ${L_LIBS})
endfunction()

# The module name and exports of a program, from its module-definition file
# (NAME name [...]; EXPORTS followed by one name per line), or MODULE_NAME
# (a test program's name; no exports). A program with neither has no name.
# Writes the glue that declares the name at start-up and the list of
# exported names for the linker.
function(qm_module_definition target def name)
  set(exports)
  if(def)
    file(STRINGS ${def} lines)
    set(section "")
    foreach(line ${lines})
      string(REGEX REPLACE ";.*" "" line "${line}")
      string(STRIP "${line}" line)
      if(line MATCHES "^NAME[ \t]+([A-Za-z0-9_$]+)")
        set(name ${CMAKE_MATCH_1})
        set(section "")
      elseif(line MATCHES "^(EXPORTS|IMPORTS|SEGMENTS|DESCRIPTION|STACKSIZE|HEAPSIZE|PROTMODE|DATA|CODE)")
        set(section ${CMAKE_MATCH_1})
      elseif(section STREQUAL "EXPORTS" AND line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)")
        list(APPEND exports ${CMAKE_MATCH_1})
      endif()
    endforeach()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${def})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
  endif()
  if(NOT name)
    return()
  endif()
  set(glue ${CMAKE_CURRENT_BINARY_DIR}/${target}.module.cpp)
  file(CONFIGURE OUTPUT ${glue} CONTENT
"// Generated by the build from the program's module definition.
#include \"host.h\"

namespace
{
[[maybe_unused]] const int declared = (Os2DeclareModule(\"@name@\"), 0);
}

// The name again, for the host layer to find at its own start, which comes
// before the declaration above (what it journals then has the right name).
extern \"C\" __attribute__((visibility(\"default\"))) const char Os2ProgramModuleName[] = \"@name@\";
" @ONLY)
  target_sources(${target} PRIVATE ${glue})
  set_source_files_properties(${glue} TARGET_DIRECTORY ${target} PROPERTIES INCLUDE_DIRECTORIES
                              "${PROJECT_SOURCE_DIR}/platform/core;${PROJECT_SOURCE_DIR}/platform/include")
  # Only the exported names leave the program (as C names, or C++ functions
  # of that name), and the module name for the host layer.
  set(list ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports)
  set(text "{\n  Os2ProgramModuleName;\n")
  foreach(e ${exports})
    string(APPEND text "  ${e};\n")
  endforeach()
  if(exports)
    string(APPEND text "  extern \"C++\" {\n")
    foreach(e ${exports})
      string(APPEND text "    ${e}*;\n")
    endforeach()
    string(APPEND text "  };\n")
  endif()
  string(APPEND text "};\n")
  file(CONFIGURE OUTPUT ${list} CONTENT "${text}")
  target_link_options(${target} PRIVATE "LINKER:--dynamic-list=${list}")
endfunction()

# An OS/2 program: qm_add_os2_program(TARGET [OUTPUT_NAME name]
#     (DEF file.def | MODULE_NAME name) [RC file.rc] SOURCES ... [LIBS ...]
#     [MODULE_LIBRARY])
# Its own code is linked with the C runtime (qm_bind_crt) and the OS/2 API;
# RC adds its compiled resources. MODULE_LIBRARY also makes TARGET_module, a
# static library of the program's code with its main kept inside, for tests
# and fuzzers that call the program's routines.
function(qm_add_os2_program target)
  cmake_parse_arguments(P "MODULE_LIBRARY" "OUTPUT_NAME;RC;DEF;MODULE_NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${target}_objects OBJECT ${P_SOURCES})
  target_link_libraries(${target}_objects PUBLIC os2api ${P_LIBS})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}.program.o)
  qm_bind_crt(${target}_objects ${out})
  add_executable(${target} ${out})
  set_source_files_properties(${out} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  set_target_properties(${target} PROPERTIES LINKER_LANGUAGE CXX)
  target_link_libraries(${target} PRIVATE os2api ${P_LIBS})
  if(P_DEF AND NOT IS_ABSOLUTE ${P_DEF})
    set(P_DEF ${CMAKE_CURRENT_SOURCE_DIR}/${P_DEF})
  endif()
  qm_module_definition(${target} "${P_DEF}" "${P_MODULE_NAME}")
  if(P_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${P_OUTPUT_NAME} SUFFIX "")
  endif()
  if(P_RC)
    qm_add_resources(${target} ${P_RC})
  endif()
  if(P_MODULE_LIBRARY)
    set(lib ${CMAKE_CURRENT_BINARY_DIR}/${target}.library.o)
    qm_bind_crt(${target}_objects ${lib} LOCAL main)
    qm_library_of_bound(${target}_module ${lib})
    target_link_libraries(${target}_module INTERFACE os2api ${P_LIBS})
  endif()
endfunction()
