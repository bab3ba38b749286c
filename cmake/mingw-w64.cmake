# Cross build for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64-posix,
# mingw-w64). The posix thread model gives std::thread and std::mutex.
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DSERVOPROG_GUI=OFF -DSERVOPROG_GTEST_SOURCE=/usr/src/googletest
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(SERVOPROG_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${SERVOPROG_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SERVOPROG_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SERVOPROG_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${SERVOPROG_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs that run without MinGW's DLLs beside them (the C++ runtime, winpthread): the
# test programs start under Wine from anywhere.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Test programs are run through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
