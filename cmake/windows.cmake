# Windows: the programs' resources, the zip a sysop downloads, and the runs of the real programs
# under wine.

# Each .exe carries a version resource and its manifest, compiled by the toolchain's windres
# from CMake's project version (the one version of the package).
enable_language(RC)
set(rg_version_parts)
foreach(part MAJOR MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    list(APPEND rg_version_parts 0)
  else()
    list(APPEND rg_version_parts ${PROJECT_VERSION_${part}})
  endif()
endforeach()
list(JOIN rg_version_parts "," rg_version_commas)
list(JOIN rg_version_parts "." rg_version_dots)
set(rg_copyright "Copyright (c) 2026 The Torvane and Kelpward authors, MIT licence")
set(rg_description_torvane "Torvane: local logon for a Renegade BBS")
set(rg_description_kelpward "Kelpward: a fresh laston.dat for a Renegade BBS")
foreach(rg_program torvane kelpward)
  set(rg_exe ${rg_program}.exe)
  set(rg_description ${rg_description_${rg_program}})
  set(rg_manifest ${CMAKE_BINARY_DIR}/resources/${rg_program}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.manifest.in ${rg_manifest} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in
                 ${CMAKE_BINARY_DIR}/resources/${rg_program}.rc @ONLY)
  target_sources(${rg_program} PRIVATE ${CMAKE_BINARY_DIR}/resources/${rg_program}.rc)
  set_source_files_properties(${CMAKE_BINARY_DIR}/resources/${rg_program}.rc PROPERTIES
    OBJECT_DEPENDS ${rg_manifest})
endforeach()

# No time stamp in the .exe headers (0; Windows reads none), so two builds of one commit give
# the same bytes, and with them the same header checksum.
foreach(rg_program torvane kelpward)
  target_link_options(${rg_program} PRIVATE -Wl,--no-insert-timestamp)
endforeach()

# renegade-tools-VERSION-win64.zip (or -win32.zip): both programs, the Windows README
# (packaging/windows/README.txt), the licence and the manual pages as plain text, each page after a
# note of what in it is Linux-only, all text with CR LF line ends, in one folder.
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
  # grotty without colour or overstriking: text a Windows editor shows as it is. The register
  # windows gives the pages' Windows wording where they would name a Linux tool or path.
  add_custom_command(
    OUTPUT ${rg_zip_stage}/${page}.txt
    COMMAND ${CMAKE_COMMAND} -E make_directory ${rg_zip_stage}
    COMMAND ${RG_GROFF} -man -Tascii -P-cbou -rwindows=1 ${PROJECT_SOURCE_DIR}/man/${page}.1 > ${plain}
    COMMAND ${CMAKE_COMMAND} -DIN=${plain} -DOUT=${rg_zip_stage}/${page}.txt
            -DPREFIX=${PROJECT_SOURCE_DIR}/packaging/windows/manual-note.txt -P ${CMAKE_CURRENT_LIST_DIR}/crlf.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${page}.1 ${PROJECT_SOURCE_DIR}/packaging/windows/manual-note.txt
            ${CMAKE_CURRENT_LIST_DIR}/crlf.cmake
    COMMENT "Manual page ${page}.1 as text"
    VERBATIM)
  list(APPEND rg_zip_texts ${rg_zip_stage}/${page}.txt)
endforeach()
foreach(pair packaging/windows/README.txt:README LICENSE:LICENSE)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 doc)
  list(GET pair 1 stem)
  add_custom_command(
    OUTPUT ${rg_zip_stage}/${stem}.txt
    COMMAND ${CMAKE_COMMAND} -E make_directory ${rg_zip_stage}
    COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/${doc} -DOUT=${rg_zip_stage}/${stem}.txt
            -P ${CMAKE_CURRENT_LIST_DIR}/crlf.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/${doc} ${CMAKE_CURRENT_LIST_DIR}/crlf.cmake
    COMMENT "${doc} as ${stem}.txt with CR LF line ends"
    VERBATIM)
  list(APPEND rg_zip_texts ${rg_zip_stage}/${stem}.txt)
endforeach()
add_custom_command(
  OUTPUT ${rg_zip}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:torvane> $<TARGET_FILE:kelpward> ${rg_zip_stage}
  COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/windows/pack-zip.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/zip
          ${rg_zip_folder} ${rg_zip}
  DEPENDS torvane kelpward ${rg_zip_texts} ${PROJECT_SOURCE_DIR}/packaging/windows/pack-zip.sh
  COMMENT "Packing ${rg_zip}"
  VERBATIM)
add_custom_target(windows_zip ALL DEPENDS ${rg_zip})

if(NOT RG_TESTS)
  return()
endif()

# The zip's texts as a sysop reads them (no wine needed).
add_test(NAME windows.zip_texts COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/windows/check-zip.sh ${rg_zip})
set_tests_properties(windows.zip_texts PROPERTIES LABELS packaging)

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
