# zarvo_generate_layout(TARGET FILE f.layout CLASS TForm1 INCLUDE header... [NAMESPACE ns]
#                       [USING ns...] [FIELDS])
# Compiles the window description f.layout into TForm1::BuildLayout and adds it to TARGET.
# INCLUDE names the headers declaring the form and the classes the description uses; USING the
# namespaces whose names it writes unqualified; FIELDS assigns each component to the form's
# member of the same name.
function(zarvo_generate_layout target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "FIELDS" "FILE;CLASS;NAMESPACE" "INCLUDE;USING")
  if(NOT arg_FILE OR NOT arg_CLASS)
    message(FATAL_ERROR "zarvo_generate_layout: FILE and CLASS are required")
  endif()
  get_filename_component(source ${arg_FILE} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(stem ${source} NAME_WE)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${stem}.layout.cpp)
  set(options --class ${arg_CLASS})
  if(arg_NAMESPACE)
    list(APPEND options --namespace ${arg_NAMESPACE})
  endif()
  foreach(header ${arg_INCLUDE})
    list(APPEND options --include ${header})
  endforeach()
  foreach(name ${arg_USING})
    list(APPEND options --using ${name})
  endforeach()
  if(arg_FIELDS)
    list(APPEND options --fields)
  endif()
  add_custom_command(OUTPUT ${output}
    COMMAND ${ZARVO_HOST_LAYOUT} ${source} ${output} ${options}
    DEPENDS ${source} ${ZARVO_HOST_LAYOUT} ${ZARVO_HOST_LAYOUT_TARGET}
    COMMENT "Compiling the window description ${stem}.layout"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
