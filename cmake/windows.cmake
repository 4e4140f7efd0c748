# Windows: the zip a sysop downloads, and the runs of the real programs under wine.

# renegade-tools-VERSION-win64.zip (or -win32.zip): both programs, the README, the licence and the
# manual pages as plain text, all text with CR LF line ends, in one folder.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(rg_zip_flavour win64)
else()
  set(rg_zip_flavour win32)
endif()
set(rg_zip_folder renegade-tools-${PROJECT_VERSION})
set(rg_zip ${CMAKE_BINARY_DIR}/renegade-tools-${PROJECT_VERSION}-${rg_zip_flavour}.zip)
set(rg_zip_stage ${CMAKE_BINARY_DIR}/zip/${rg_zip_folder})
find_program(RG_GROFF groff REQUIRED)

set(rg_zip_texts)
foreach(page torvane kelpward)
  set(plain ${CMAKE_BINARY_DIR}/zip/${page}.txt)
  # grotty without colour or overstriking: text a Windows editor shows as it is.
  add_custom_command(
    OUTPUT ${rg_zip_stage}/${page}.txt
    COMMAND ${CMAKE_COMMAND} -E make_directory ${rg_zip_stage}
    COMMAND ${RG_GROFF} -man -Tascii -P-cbou ${PROJECT_SOURCE_DIR}/man/${page}.1 > ${plain}
    COMMAND ${CMAKE_COMMAND} -DIN=${plain} -DOUT=${rg_zip_stage}/${page}.txt -P ${CMAKE_CURRENT_LIST_DIR}/crlf.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${page}.1 ${CMAKE_CURRENT_LIST_DIR}/crlf.cmake
    COMMENT "Manual page ${page}.1 as text"
    VERBATIM)
  list(APPEND rg_zip_texts ${rg_zip_stage}/${page}.txt)
endforeach()
foreach(doc README.md LICENSE)
  get_filename_component(stem ${doc} NAME_WE)
  add_custom_command(
    OUTPUT ${rg_zip_stage}/${stem}.txt
    COMMAND ${CMAKE_COMMAND} -E make_directory ${rg_zip_stage}
    COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/${doc} -DOUT=${rg_zip_stage}/${stem}.txt
            -P ${CMAKE_CURRENT_LIST_DIR}/crlf.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/${doc} ${CMAKE_CURRENT_LIST_DIR}/crlf.cmake
    COMMENT "${doc} with CR LF line ends"
    VERBATIM)
  list(APPEND rg_zip_texts ${rg_zip_stage}/${stem}.txt)
endforeach()
add_custom_command(
  OUTPUT ${rg_zip}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:torvane> $<TARGET_FILE:kelpward> ${rg_zip_stage}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${rg_zip}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${rg_zip} --format=zip ${rg_zip_folder}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/zip
  DEPENDS torvane kelpward ${rg_zip_texts}
  COMMENT "Packing ${rg_zip}"
  VERBATIM)
add_custom_target(windows_zip ALL DEPENDS ${rg_zip})

if(NOT RG_TESTS)
  return()
endif()

# The real programs under wine, each in a pseudo-terminal read by libvterm: the console, the
# files, the exit codes, the lock and the sharing with a stand-in for the BBS that holds a file
# open. The driver is a Linux program of the Linux tree (tests/wine/, built by make
# check-windows, which passes its path); one ctest entry for each of its cases, listed by
# GoogleTest's discovery when ctest starts (so a rebuilt driver brings its new cases), and run
# natively, not through the emulator.
add_executable(bbs_holder ${PROJECT_SOURCE_DIR}/tests/wine/bbs_holder.cpp)
# A console buffer taller than its window, scrolled, full of earlier text, for a run inside it.
add_executable(window_probe ${PROJECT_SOURCE_DIR}/tests/wine/window_probe.cpp)
if(NOT IS_ABSOLUTE "${RG_HOST_E2E}")
  message(FATAL_ERROR "RG_HOST_E2E must name the Linux tree's wine_e2e_tests, which make "
                      "check-windows builds and passes (now: '${RG_HOST_E2E}')")
endif()
add_executable(wine_e2e_driver IMPORTED)
set_target_properties(wine_e2e_driver PROPERTIES IMPORTED_LOCATION ${RG_HOST_E2E} CROSSCOMPILING_EMULATOR "")
include(GoogleTest)
gtest_discover_tests(wine_e2e_driver DISCOVERY_MODE PRE_TEST TEST_PREFIX wine. NO_PRETTY_VALUES NO_PRETTY_TYPES
  EXTRA_ARGS --build ${CMAKE_BINARY_DIR} --prefix ${CMAKE_BINARY_DIR}/wine
             --wine-run ${PROJECT_SOURCE_DIR}/tools/wine-run.sh
  PROPERTIES TIMEOUT 120 LABELS wine)
