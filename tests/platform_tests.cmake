# Tests that cannot apply on this platform, each named with its reason (no semicolons: it is a
# CMake list): whole files, left out of the build, and single test cases, shown by ctest as not
# run (Disabled). A case named here that no longer exists fails the test run, so the list
# cannot go stale.
if(WIN32)
  set(rg_excluded_test_files
    runtime/file_ops_test.cpp
      "the POSIX file operations (errno codes, FIFOs, sockets, /dev/full, umask), where runtime/file_ops_windows_test.cpp checks the Windows ones"
    runtime/host_errors_test.cpp
      "the errno table, where runtime/host_errors_windows_test.cpp walks the Windows one"
    console/terminal_device_test.cpp
      "termios, POSIX signals and a pseudo-terminal, where console/terminal_windows_test.cpp and the runs under wine check the Windows console"
    console/render_test.cpp
      "the ANSI renderer read back through libvterm, which is Linux-only (the Windows console is painted by cells)"
  )
  set(rg_excluded_tests
    TextFiles.FullDiskGives101
      "writes to /dev/full, which Windows lacks (the fault tables give the disk-full codes)"
    DosNames.ExactCaseWinsElseTheFirstInByteOrder
      "names that differ only in case are one entry where case does not count"
    DosNames.ExactNamesNeedNoListingAndOthersOnePerComponent
      "where case does not count every name is found without a listing"
    DosNames.AFileAtTheDriveRootIsLookedUpInTheCurrentDirectory
      "C:\\ is the drive's own root there, which always exists, so the path stands as it is"
    DosNames.ADeviceByItsHostPath
      "/dev/null is a POSIX path"
    LogonRun.SetupFileThatIsNoOrdinaryFileGivesTheFatalMessage
      "links /dev/null in the setup file's place (Windows has no /dev/null, and links need a privilege)"
  )
  # The Linux end-to-end runs are POSIX programs; under wine the Windows programs are driven
  # by a Linux program of their own (tests/wine/).
  set(rg_posix_end_to_end OFF)
  set(rg_terminal_test_libraries)
else()
  set(rg_excluded_test_files)
  set(rg_excluded_tests)
  set(rg_posix_end_to_end ON)
  set(rg_terminal_test_libraries vterm)
endif()

# Keeps this platform's test files of a folder: rg_platform_sources, less the excluded files.
function(rg_platform_tests out_var)
  rg_platform_sources(kept ${ARGN})
  set(i 0)
  list(LENGTH rg_excluded_test_files n)
  while(i LESS n)
    list(GET rg_excluded_test_files ${i} file)
    list(FILTER kept EXCLUDE REGEX "/${file}$")
    math(EXPR i "${i} + 2")
  endwhile()
  set(${out_var} ${kept} PARENT_SCOPE)
endfunction()

# Marks the excluded cases after discovery has added them; the reasons show when ctest starts.
set(rg_exclusions_script ${CMAKE_CURRENT_BINARY_DIR}/platform_exclusions.cmake)
file(WRITE ${rg_exclusions_script}
     "file(GLOB rg_lists \"\${CMAKE_CURRENT_LIST_DIR}/*_tests.cmake\")\n"
     "set(rg_known_tests)\n"
     "foreach(rg_list \${rg_lists})\n"
     "  file(READ \"\${rg_list}\" rg_text)\n"
     "  string(APPEND rg_known_tests \"\${rg_text}\")\n"
     "endforeach()\n")
function(rg_note_exclusions pairs prefix disable)
  list(LENGTH pairs n)
  set(i 0)
  while(i LESS n)
    list(GET pairs ${i} name)
    math(EXPR j "${i} + 1")
    list(GET pairs ${j} reason)
    if(disable)
      # set_tests_properties passes over a name it does not know: look it up among the cases
      # discovery found first.
      file(APPEND ${rg_exclusions_script}
           "string(FIND \"\${rg_known_tests}\" [==[[${name}]]==] rg_at)\n"
           "if(rg_at EQUAL -1)\n"
           "  message(FATAL_ERROR [==[tests/platform_tests.cmake excludes ${name}, which is no test]==])\n"
           "endif()\n"
           "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
    endif()
    file(APPEND ${rg_exclusions_script} "message(NOTICE [==[not on ${RG_PLATFORM}: ${prefix}${name}: ${reason}]==])\n")
    math(EXPR i "${i} + 2")
  endwhile()
endfunction()
rg_note_exclusions("${rg_excluded_test_files}" "tests/" OFF)
rg_note_exclusions("${rg_excluded_tests}" "" ON)
cmake_language(DEFER CALL set_property DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${rg_exclusions_script})
