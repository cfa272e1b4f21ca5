# What only the C++ compiler can tell about a description: each bad case, compiled from the
# generator's output, fails with an error pointing at its .layout line (through #line) and naming
# the culprit; a good description using the same things compiles.
# Arguments: GENERATOR (host zarvo-layout), CXX (this build's compiler), SOURCE_DIR, WORK.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(flags -std=c++20 -fsyntax-only -I${SOURCE_DIR} -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX
  -D_WIN32_WINNT=0x0601 -DWINVER=0x0601)

# compile(NAME TEXT): the description "TProbeForm F\n" + TEXT through the generator and the compiler.
function(compile name text)
  file(WRITE ${WORK}/${name}.layout "TProbeForm F\n${text}")
  execute_process(COMMAND ${GENERATOR} ${WORK}/${name}.layout ${WORK}/${name}.cpp --class TProbeForm
                          --namespace probe --include tests/tools/layout/ProbeForm.h
                          --using zarvo::toolkit --using zarvo::controls
    RESULT_VARIABLE code ERROR_VARIABLE errors)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${name}: the generator refused it: ${errors}")
  endif()
  execute_process(COMMAND ${CXX} ${flags} ${WORK}/${name}.cpp
    RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(compile_code ${code} PARENT_SCOPE)
  set(compile_output "${output}" PARENT_SCOPE)
endfunction()

compile(Good "TLabel L
  Caption = \"x\"
  Color = clRed
  OnClick = Clicked
  OnMouseMove = Moved
TPanel P
  BevelOuter = bvNone
  TabOrder = 1
TLabel M in P
TEwCheckBox B in P
  Style = bmRaised
  OnMouseEnter = Clicked
TSB S
  sbType = sbOk
  Glyph = SB2FOLDER
")
if(NOT compile_code EQUAL 0)
  message(FATAL_ERROR "a good description does not compile:\n${compile_output}")
endif()

compile(OnlyTheForm "")
if(NOT compile_code EQUAL 0)
  message(FATAL_ERROR "a description of the form alone does not compile:\n${compile_output}")
endif()

set(failures "")
# bad(NAME LINE CULPRIT TEXT)
function(bad name line culprit text)
  compile(${name} "${text}")
  if(compile_code EQUAL 0)
    set(failures "${failures}${name}: compiled\n" PARENT_SCOPE)
    return()
  endif()
  string(FIND "${compile_output}" "${name}.layout:${line}:" at_line)
  string(FIND "${compile_output}" "${culprit}" named)
  if(at_line EQUAL -1 OR named EQUAL -1)
    set(failures "${failures}${name}: no error at ${name}.layout:${line} naming '${culprit}':\n${compile_output}\n" PARENT_SCOPE)
  endif()
endfunction()

bad(UnknownClass 2 "TWidget" "TWidget W\n")
bad(UnknownProperty 3 "SetColour" "TLabel L\n  Colour = clRed\n")
bad(PropertyOfAnotherClass 3 "SetBevelOuter" "TLabel L\n  BevelOuter = bvNone\n")
bad(UnknownValue 3 "alMiddle" "TLabel L\n  Align = alMiddle\n")
bad(UnknownColour 3 "clPurple" "TLabel L\n  Color = clPurple\n")
bad(CheckBoxStyle 3 "bmSunken" "TEwCheckBox B\n  Style = bmSunken\n")
bad(ButtonType 3 "sbMaybe" "TSB B\n  sbType = sbMaybe\n")
bad(TextForANumber 3 "SetTabOrder" "TPanel P\n  TabOrder = \"one\"\n")
bad(UndeclaredHandler 3 "Nowhere" "TLabel L\n  OnClick = Nowhere\n")
bad(HandlerOfAnotherSignature 3 "Moved(zarvo::toolkit::TObject*)" "TLabel L\n  OnClick = Moved\n")
bad(WindowlessParent 3 "a parent must be a windowed control" "TLabel L\nTLabel M in L\n")
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
