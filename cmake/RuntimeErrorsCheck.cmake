# Checks that app/RuntimeErrors.cpp keeps the C++ library's own error raisers out of the program.
#
# The program links the library statically, and the linker takes an archive member only for a
# symbol nothing before it defined. RuntimeErrors.cpp defines the raisers, so the member that holds
# the library's own (functexcept.o in GCC 12, with the error classes and the old string behind it)
# stays out, provided two things hold:
#   - every function the file defines is still defined by the library under that name: after a
#     rename the callers reach the library's new name, and the file's definition is dead;
#   - every member that defines one of them defines nothing else the file does not: a call to
#     another of its functions brings the member in.
# Nothing else tells: with link-time optimisation the member then comes in beside the file's
# definitions without a word (without it, the clash is a link error that names neither the cause
# nor the file). So, at configure time, the strong definitions of the file's object must be exactly
# those of the library's members that hold any of them. Inline and template code (COMDAT sections)
# is left out on both sides: copies of it never clash, and ours keeps the member from being taken
# for it. The file is compiled on its own and compared with the libstdc++.a the static link
# takes, again whenever the file or the library changes.
#
# A member could still come in for a symbol other than a raiser (its copy of an error class's type
# information, were it first in the archive's index). So after every link of the program its map
# must not list those members; the build fails if it does.
#
# Both halves also run as scripts (the tests use the first):
#   cmake -DOBJECT=o -DLIBRARY=libstdc++.a -DNM=nm -DOBJDUMP=objdump -DAR=ar -DWORK=dir -P this
#   cmake -DMAP=program.map -DMEMBERS=a.o,b.o -P this
cmake_policy(VERSION 3.25)

# Into out: the external symbols file defines outside COMDAT sections.
function(zarvo_strong_definitions objdump file out)
  execute_process(COMMAND ${objdump} -h -t ${file}
    OUTPUT_VARIABLE dump RESULT_VARIABLE failed ERROR_VARIABLE error)
  if(failed)
    message(FATAL_ERROR "${objdump} cannot read ${file}: ${error}")
  endif()
  # objdump -h numbers the sections from 0, the symbol table from 1.
  string(REGEX MATCHALL "\n *[0-9]+ [^\n]*\n[^\n]*LINK_ONCE" shared_sections "${dump}")
  set(shared)
  foreach(section IN LISTS shared_sections)
    string(REGEX REPLACE "^\n *([0-9]+) .*" "\\1" index "${section}")
    math(EXPR number "${index} + 1")
    list(APPEND shared ${number})
  endforeach()
  # A COFF symbol line: [ 7](sec 4)(fl 0x00)(ty 20)(scl 2) (nx 0) 0x00000000 name; class 2 is an
  # external symbol, section 0 an undefined one.
  string(REGEX MATCHALL "\\(sec +[0-9]+\\)\\(fl [^)]*\\)\\(ty +[0-9a-f]+\\)\\(scl +2\\) \\(nx [0-9]+\\) 0x[0-9a-f]+ [^\n]+"
    symbols "${dump}")
  set(strong)
  foreach(symbol IN LISTS symbols)
    string(REGEX REPLACE "^\\(sec +([0-9]+)\\).*" "\\1" section "${symbol}")
    string(REGEX REPLACE "^.* 0x[0-9a-f]+ " "" name "${symbol}")
    if(NOT section EQUAL 0 AND NOT section IN_LIST shared)
      list(APPEND strong ${name})
    endif()
  endforeach()
  set(${out} ${strong} PARENT_SCOPE)
endfunction()

# What is wrong with object as the replacement of library's raisers, one line each, into
# problems_out (empty when nothing is); the library's members that hold its functions into
# members_out. work is a folder for those members.
function(zarvo_runtime_errors_problems object library nm objdump ar work problems_out members_out)
  zarvo_strong_definitions(${objdump} ${object} replaced)
  if(NOT replaced)
    set(${problems_out} "the file defines no function at all" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND ${nm} -A -g --defined-only ${library}
    OUTPUT_VARIABLE listing RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    message(FATAL_ERROR "${nm} cannot list ${library}")
  endif()
  string(APPEND listing "\n")
  # The members that define one of the names in any way; their strong definitions then tell.
  set(candidates)
  foreach(name IN LISTS replaced)
    string(REGEX REPLACE "([$.])" "\\\\\\1" pattern "${name}")
    string(REGEX MATCHALL ":[^:\n]+:[0-9a-f]+ [A-Za-z] ${pattern}\n" lines "${listing}")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^:([^:]+):.*" "\\1" member "${line}")
      list(APPEND candidates ${member})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES candidates)
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work})
  set(problems)
  set(members)
  set(found)
  foreach(member IN LISTS candidates)
    execute_process(COMMAND ${ar} x ${library} ${member} WORKING_DIRECTORY ${work}
      RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${ar} cannot take ${member} out of ${library}")
    endif()
    zarvo_strong_definitions(${objdump} ${work}/${member} defined)
    set(holds_ours FALSE)
    foreach(name IN LISTS defined)
      if(name IN_LIST replaced)
        set(holds_ours TRUE)
        list(APPEND found ${name})
      endif()
    endforeach()
    if(holds_ours)
      list(APPEND members ${member})
      foreach(name IN LISTS defined)
        if(NOT name IN_LIST replaced)
          list(APPEND problems "${member} defines @${name}@ too, which the file does not")
        endif()
      endforeach()
    endif()
  endforeach()
  foreach(name IN LISTS replaced)
    if(NOT name IN_LIST found)
      list(APPEND problems "the file defines @${name}@, which the library does not (renamed or dropped)")
    endif()
  endforeach()

  # The names between @ as C++ reads them.
  string(REGEX REPLACE "objdump$" "c++filt" demangler "${objdump}")
  set(readable)
  foreach(problem IN LISTS problems)
    if(EXISTS ${demangler} AND problem MATCHES "@([^@]+)@")
      execute_process(COMMAND ${demangler} ${CMAKE_MATCH_1} OUTPUT_VARIABLE name
        OUTPUT_STRIP_TRAILING_WHITESPACE)
      string(REGEX REPLACE "@[^@]+@" "${name}" problem "${problem}")
    endif()
    string(REPLACE "@" "" problem "${problem}")
    list(APPEND readable "${problem}")
  endforeach()
  set(${problems_out} ${readable} PARENT_SCOPE)
  set(${members_out} ${members} PARENT_SCOPE)
endfunction()

function(zarvo_runtime_errors_failure source library problems)
  list(JOIN problems "\n  " lines)
  message(FATAL_ERROR "${source} no longer replaces the C++ library's error raisers whole, so the "
    "library's own would be linked again:\n  ${lines}\n"
    "Define in it exactly the functions of the library's member that holds them (${library}).")
endfunction()

# Fails when the link map names one of members (a comma-separated list) as taken from libstdc++.a.
function(zarvo_runtime_errors_check_map map members)
  file(READ ${map} text)
  string(REPLACE "," ";" members "${members}")
  set(taken)
  foreach(member IN LISTS members)
    string(REGEX REPLACE "([$.+])" "\\\\\\1" pattern "${member}")
    # The map's "Archive member included" list: the member, and below it who asked for what.
    if(text MATCHES "libstdc\\+\\+\\.a\\(${pattern}\\)\n *([^\n]+)")
      list(APPEND taken "${member}, for ${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(taken)
    list(JOIN taken "\n  " lines)
    message(FATAL_ERROR "The program links the C++ library's own error raisers after all:\n"
      "  ${lines}\n"
      "app/RuntimeErrors.cpp defines them so that these members stay out (${map}).")
  endif()
endfunction()

# Into out: the C++ library the static link of this toolchain takes.
function(zarvo_cxx_library out)
  separate_arguments(flags NATIVE_COMMAND "${CMAKE_CXX_FLAGS}")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${flags} -print-file-name=libstdc++.a
    OUTPUT_VARIABLE library OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${library}" OR NOT EXISTS "${library}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} names no libstdc++.a (got '${library}')")
  endif()
  set(${out} ${library} PARENT_SCOPE)
endfunction()

# Both checks for target, the program, and source, its RuntimeErrors.cpp.
function(zarvo_check_runtime_errors target source)
  if(NOT CMAKE_NM OR NOT CMAKE_OBJDUMP OR NOT CMAKE_AR)
    message(FATAL_ERROR "Checking ${source} needs the toolchain's nm, objdump and ar")
  endif()
  zarvo_cxx_library(library)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source} ${library})
  file(SHA256 ${source} source_hash)
  file(SHA256 ${library} library_hash)
  file(SHA256 ${CMAKE_CURRENT_FUNCTION_LIST_FILE} check_hash)
  set(inputs "${CMAKE_CXX_COMPILER} ${source_hash} ${library_hash} ${check_hash}")
  if(NOT ZARVO_RUNTIME_ERRORS_CHECKED STREQUAL inputs)
    set(work ${CMAKE_BINARY_DIR}/CMakeFiles/zarvo-runtime-errors)
    get_target_property(definitions zarvo_options INTERFACE_COMPILE_DEFINITIONS)
    list(TRANSFORM definitions PREPEND -D)
    set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
    try_compile(compiled ${work}/build
      SOURCES ${source}
      CMAKE_FLAGS -DINCLUDE_DIRECTORIES=${CMAKE_SOURCE_DIR}
      COMPILE_DEFINITIONS ${definitions}
      CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF
      OUTPUT_VARIABLE log
      COPY_FILE ${work}/runtime-errors.a)
    if(NOT compiled)
      message(FATAL_ERROR "Cannot compile ${source} to check it:\n${log}")
    endif()
    execute_process(COMMAND ${CMAKE_AR} t ${work}/runtime-errors.a OUTPUT_VARIABLE object
      OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${CMAKE_AR} x ${work}/runtime-errors.a ${object} WORKING_DIRECTORY ${work})
    zarvo_runtime_errors_problems(${work}/${object} ${library} ${CMAKE_NM} ${CMAKE_OBJDUMP}
      ${CMAKE_AR} ${work}/library problems members)
    if(problems)
      zarvo_runtime_errors_failure(${source} ${library} "${problems}")
    endif()
    message(STATUS "${source} replaces the C++ library's error raisers whole")
    set(ZARVO_RUNTIME_ERRORS_CHECKED "${inputs}" CACHE INTERNAL "What the raisers were last checked against")
    set(ZARVO_RUNTIME_ERRORS_MEMBERS "${members}" CACHE INTERNAL "The library's members the raisers replace")
  endif()

  set(map $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.map)
  target_link_options(${target} PRIVATE -Wl,-Map=${map})
  list(JOIN ZARVO_RUNTIME_ERRORS_MEMBERS "," members)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DMAP=${map} -DMEMBERS=${members} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    VERBATIM)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(DEFINED MAP)
    zarvo_runtime_errors_check_map(${MAP} "${MEMBERS}")
  else()
    zarvo_runtime_errors_problems(${OBJECT} ${LIBRARY} ${NM} ${OBJDUMP} ${AR} ${WORK} problems members)
    if(problems)
      zarvo_runtime_errors_failure(${OBJECT} ${LIBRARY} "${problems}")
    endif()
  endif()
endif()
