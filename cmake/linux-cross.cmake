# Cross-builds for another Linux architecture with Debian's cross toolchain
# (crossbuild-essential-ARCH), for the one that linux-i386.cmake, linux-armhf.cmake or
# linux-arm64.cmake names. The libraries the tests link come as that architecture's own
# packages (libgtest-dev:armhf, ...), found through its multiarch directories. A processor this
# machine cannot run is emulated by qemu-user, named as ctest's emulator since these machines
# have no binfmt_misc; RG_UNDER_EMULATION tells the tests which emulator they run under, so
# the few cases it cannot run skip with their reason.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${rg_cross_processor})
set(CMAKE_C_COMPILER ${rg_cross_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${rg_cross_triplet}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${rg_cross_multiarch})
if(rg_cross_qemu)
  set(CMAKE_CROSSCOMPILING_EMULATOR env RG_UNDER_EMULATION=${rg_cross_qemu} /usr/bin/${rg_cross_qemu}-static)
endif()
