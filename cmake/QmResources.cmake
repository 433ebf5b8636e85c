# qm_add_resources(target script.rc [DEPENDS files...] [INCLUDES dirs...])
#
# Compiles a resource script with os2rc and links the result into `target`:
# os2rc writes the blob and an assembler file that includes it with .incbin
# (megabytes build in seconds), and a small constructor in the program
# registers it before main. The script may lie in the source or the binary
# folder (a generated script). The OS/2 headers are on the include path, so
# that scripts can #include "os2.h"; INCLUDES adds more.
# Rebuilds follow the script's #includes and the files it names.
function(qm_add_resources target script)
  cmake_parse_arguments(R "" "" "DEPENDS;INCLUDES" ${ARGN})
  qm_resource_script(${script} src)
  get_filename_component(name ${src} NAME_WE)
  # Two scripts of one name (a source and a generated one) must not collide.
  string(MD5 tag ${src})
  string(SUBSTRING ${tag} 0 8 tag)
  set(name ${name}-${tag})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}.res.d)
  set(res ${dir}/${name}.res)
  set(asm ${dir}/${name}.S)
  set(dep ${dir}/${name}.d)

  set(incs)
  foreach(d ${R_INCLUDES} ${PROJECT_SOURCE_DIR}/platform/include)
    if(IS_DIRECTORY ${d})
      get_filename_component(d ${d} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      list(APPEND incs -I ${d})
    endif()
  endforeach()

  add_custom_command(
    OUTPUT ${res} ${asm}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND os2rc ${incs} --cc ${CMAKE_C_COMPILER} -o ${res} --asm ${asm} --depfile ${dep} ${src}
    DEPENDS os2rc ${src} ${R_DEPENDS}
    DEPFILE ${dep}
    COMMENT "Compiling resources ${script}"
    VERBATIM)
  target_sources(${target} PRIVATE ${asm})
  # The compiled blobs, for checks that read what a program carries.
  set_property(TARGET ${target} APPEND PROPERTY QM_RESOURCE_BLOB ${res})
  # The assembler file stays the same when the blob changes: its object
  # must still be rebuilt.
  set_source_files_properties(${asm} TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS ${res})
  get_target_property(linked ${target} QM_RESOURCES_LINKED)
  if(NOT linked)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tools/rc/link_resources.cpp)
    set_source_files_properties(${PROJECT_SOURCE_DIR}/tools/rc/link_resources.cpp TARGET_DIRECTORY ${target}
      PROPERTIES INCLUDE_DIRECTORIES "${PROJECT_SOURCE_DIR}/platform/core;${PROJECT_SOURCE_DIR}/platform/include")
    set_target_properties(${target} PROPERTIES QM_RESOURCES_LINKED TRUE)
  endif()
endfunction()
