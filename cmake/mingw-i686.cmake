# 32-bit Windows build: the shipped product, run here under the 32-bit Wine.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZARVO_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run32)
set(ZARVO_WINE_BITS 32)
# Doubles computed in SSE2 registers, as on x86_64: x87 keeps 80 bits in registers and rounds when
# it spills, so one computation could give two values. Every processor that runs a supported
# Windows has SSE2.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
# 4 GB of address space on 64-bit Windows for the mapped payload and the buffers.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--large-address-aware")
