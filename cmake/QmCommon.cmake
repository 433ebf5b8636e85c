# Project-wide compile settings and small helpers.

add_compile_options(-Wall -Wextra -Werror -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-stringop-truncation -Wno-format-truncation)
endif()

if(QM_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(QM_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QM_FUZZ needs clang (use the fuzz preset)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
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

# A libFuzzer target: qm_add_fuzzer(NAME SOURCES... LIBS ...)
function(qm_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
  # `fuzzers` builds them all without the rest of the tree.
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
  add_dependencies(fuzzers ${name})
endfunction()

# The OS/2 API as one link target for programs: every host-layer library that
# exists (set up once the platform folders have been added).
function(qm_define_os2api)
  add_library(os2api INTERFACE)
  target_include_directories(os2api INTERFACE ${PROJECT_SOURCE_DIR}/platform/include
                                               ${PROJECT_SOURCE_DIR}/platform/core)
  foreach(lib os2core doscalls pmgpi pmwin pmwp)
    if(TARGET ${lib})
      target_link_libraries(os2api INTERFACE ${lib})
    endif()
  endforeach()
endfunction()

# An OS/2 program: qm_add_os2_program(TARGET [OUTPUT_NAME name] [RC file.rc]
#                                      SOURCES ... [LIBS ...])
# It links the OS/2 API and, with RC, its compiled resources.
function(qm_add_os2_program target)
  cmake_parse_arguments(P "" "OUTPUT_NAME;RC" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${P_SOURCES})
  target_link_libraries(${target} PRIVATE os2api ${P_LIBS})
  if(P_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${P_OUTPUT_NAME} SUFFIX "")
  endif()
  if(P_RC)
    qm_add_resources(${target} ${P_RC})
  endif()
endfunction()
