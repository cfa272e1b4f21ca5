# What both MinGW-w64 toolchains share; the including file sets ZARVO_TRIPLET first.
set(CMAKE_SYSTEM_NAME Windows)
# The posix thread model, though the setup starts no thread: GCC 12's win32 model has no std::thread,
# std::mutex or std::condition_variable, which GoogleTest and the toolkit's tests use. The posix
# model's winpthread costs the 32-bit setup 26 KB.
set(CMAKE_C_COMPILER ${ZARVO_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZARVO_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZARVO_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZARVO_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
