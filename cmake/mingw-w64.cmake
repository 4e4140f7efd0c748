# Cross-builds for Windows with Debian's mingw-w64 (posix thread model), for the processor that
# mingw-w64-x86_64.cmake or mingw-w64-i686.cmake names. Tests run under wine through
# tools/wine-run.sh, with the wine prefix inside the build tree.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${rg_mingw_arch})
set(CMAKE_C_COMPILER ${rg_mingw_arch}-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER ${rg_mingw_arch}-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER ${rg_mingw_arch}-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${rg_mingw_arch}-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Windows 7 and later; one static .exe that needs only the system's own DLLs.
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0601 -DWINVER=0x0601")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0601 -DWINVER=0x0601")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh;${CMAKE_BINARY_DIR}/wine")
