# Each seam to the host has one file per platform (file_ops_posix.cpp, terminal_posix.cpp, ...);
# rg_platform_sources picks this platform's from a folder's sources. Tests of one platform's
# file are named the same way (file_ops_windows_test.cpp).
if(WIN32)
  set(RG_PLATFORM windows)
else()
  set(RG_PLATFORM posix)
endif()
function(rg_platform_sources out_var)
  set(kept)
  foreach(f ${ARGN})
    if(f MATCHES "_(posix|windows)(_test)?\\.cpp$" AND NOT f MATCHES "_${RG_PLATFORM}(_test)?\\.cpp$")
      continue()
    endif()
    list(APPEND kept ${f})
  endforeach()
  set(${out_var} ${kept} PARENT_SCOPE)
endfunction()

# 64-bit file offsets on 32-bit hosts too (off_t, and pread, pwrite, open, readdir and fcntl in
# their 64-bit forms): the lock byte lies at 2^62, and a directory listing of a 64-bit kernel
# (qemu-user on one, for instance) hands back positions that overflow a 32-bit offset.
# 64-bit time (_TIME_BITS=64) waits until Debian's own build flags ask for it: Debian 12's
# libfaketime, which the end-to-end tests set the clock with, does not fake the 64-bit time calls.
if(NOT WIN32)
  add_compile_definitions(_FILE_OFFSET_BITS=64)
endif()
