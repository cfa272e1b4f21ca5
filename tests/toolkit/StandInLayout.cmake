# The setup window's description for the toolkit's own tests, made from the program's at build
# time so that the two cannot drift: the same controls, places, fonts and order, each of the
# program's own controls replaced by the toolkit class that stands in for it, without the
# handlers and without the properties only the program's controls have.
#   cmake -DIN=ui/ZarSetup.layout -DOUT=SetupLayout.layout -P StandInLayout.cmake

file(READ "${IN}" content)
# A CMake list cannot hold these as they are.
string(REPLACE ";" "<semicolon>" content "${content}")
string(REPLACE "[" "<open>" content "${content}")
string(REPLACE "]" "<close>" content "${content}")
string(REPLACE "\n" ";" lines "${content}")

set(out "# Made from ui/ZarSetup.layout at build time by tests/toolkit/StandInLayout.cmake.\n")
set(class "")
foreach(line IN LISTS lines)
  if(line MATCHES "^(T[A-Za-z]+) (.*)$")
    set(class "${CMAKE_MATCH_1}")
    set(rest "${CMAKE_MATCH_2}")
    if(class STREQUAL "TZarSetup")
      set(line "TLayoutForm ${rest}")
    elseif(class STREQUAL "TLink")
      set(line "TLabel ${rest}")
    elseif(class STREQUAL "TGroupPanel")
      set(line "TPanel ${rest}")
    elseif(class STREQUAL "TSB")
      set(line "TSpeedButton ${rest}")
    elseif(class STREQUAL "TEwCheckBox")
      # A panel takes no focus unless told: the check boxes are tab stops.
      set(line "TPanel ${rest}\n  TabStop = true")
    endif()
  elseif(line MATCHES "^[a-z]")
    set(class "")
  elseif(line MATCHES "^  On[A-Za-z]+ = ")
    continue()
  elseif(line MATCHES "^  ([A-Za-z]+) = ")
    set(property "${CMAKE_MATCH_1}")
    if(class STREQUAL "TSB" AND property MATCHES "^(MyStyle|sbType|Cancel|ModalResult|ResName|Glyph)$")
      continue()
    endif()
    if(class STREQUAL "TEwCheckBox" AND property MATCHES "^(Flat|HotColor|Checked)$")
      continue()
    endif()
  endif()
  string(APPEND out "${line}\n")
endforeach()
string(REPLACE "<semicolon>" ";" out "${out}")
string(REPLACE "<open>" "[" out "${out}")
string(REPLACE "<close>" "]" out "${out}")
file(WRITE "${OUT}.new" "${out}")
# Unchanged output keeps its time, so the description is not compiled again for nothing.
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
