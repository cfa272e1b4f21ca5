# Fails when the setup SETUP is bigger than BUDGET bytes.
#   cmake -DSETUP=ZarvoFRE.exe -DBUDGET=bytes -P SetupSize.cmake
if(NOT EXISTS "${SETUP}")
  message(FATAL_ERROR "The setup is missing (build it first):\n  ${SETUP}")
endif()
file(SIZE "${SETUP}" size)
# The figures on indented lines, which CMake does not wrap.
if(size GREATER BUDGET)
  math(EXPR over "${size} - ${BUDGET}")
  message(FATAL_ERROR "The setup has grown past its budget:\n"
    "  ${size} bytes, ${over} over the budget of ${BUDGET}\n  ${SETUP}")
endif()
math(EXPR left "${BUDGET} - ${size}")
message("  ${size} bytes, ${left} under the budget of ${BUDGET}: ${SETUP}")
