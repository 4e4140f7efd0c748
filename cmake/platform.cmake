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
