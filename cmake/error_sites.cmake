# cmake -DLIST=file -DROOT=dir -DOUT=file -P error_sites.cmake: the table of error addresses.
# LIST holds the sources a program is built from, one a line. Every RG_STEP_IO, RG_STEP_FAIL
# and RG_CHECK_IO site in them names its operation and file as its last two arguments, string
# literals on the line of the site; each becomes an entry at that source file and line, the two
# halves of the address the site gives. A site that names neither stops the build.
cmake_minimum_required(VERSION 3.20)
file(STRINGS ${LIST} sources)
set(entries "")
foreach(source IN LISTS sources)
  file(READ ${source} text)
  file(RELATIVE_PATH shown ${ROOT} ${source})
  get_filename_component(base ${source} NAME)
  set(line 1)
  while(TRUE)
    string(FIND "${text}" "RG_" at)
    if(at LESS 0)
      break()
    endif()
    string(SUBSTRING "${text}" 0 ${at} before)
    string(REGEX MATCHALL "\n" ends "${before}")
    list(LENGTH ends n)
    math(EXPR line "${line} + ${n}")
    math(EXPR at "${at} + 3")
    string(SUBSTRING "${text}" ${at} -1 text)
    string(FIND "${text}" "\n" end)
    string(SUBSTRING "${text}" 0 ${end} rest)
    if(NOT rest MATCHES "^(STEP_IO|STEP_FAIL|CHECK_IO)\\(")
      continue()
    endif()
    if(NOT rest MATCHES "\"([^\"]*)\", *\"([^\"]*)\"\\)")
      message(FATAL_ERROR "${shown}:${line}: a site without its operation and file on its line: RG_${rest}")
    endif()
    # A step's operation --check runs again (a lock it only asks about); the others come after
    # the answers and write, which --check never does.
    set(operation "${CMAKE_MATCH_1}")
    set(file "${CMAKE_MATCH_2}")
    if(rest MATCHES "^CHECK_IO")
      set(kind site_not_repeated)
    elseif(operation MATCHES "^the lock of")
      set(kind site_lock)
    else()
      set(kind site_repeated)
    endif()
    string(APPEND entries
      "    {runtime::source_segment(\"${base}\"), ${line}, ${kind}, \"${operation}\", \"${file}\", \"${shown}\"},\n")
  endwhile()
endforeach()
if(entries STREQUAL "")
  message(FATAL_ERROR "no error sites in the sources listed in ${LIST}")
endif()
set(code "// Made by cmake/error_sites.cmake from the sites in the program's sources; never by hand.
#include \"errors/error_sites.h\"

#include \"runtime/run_end.h\"

namespace errors {

namespace {

constexpr ErrorSite sites[] = {
${entries}};

// Two sites with one address would make the table ambiguous: two source files whose names hash
// alike, or two sites on one line.
constexpr bool addresses_unique() {
  for (const ErrorSite& a : sites)
    for (const ErrorSite& b : sites)
      if (&a != &b && a.segment == b.segment && a.offset == b.offset) return false;
  return true;
}
static_assert(addresses_unique(), \"two error sites share an address\");

}  // namespace

const ErrorSite* error_sites_begin() { return sites; }
const ErrorSite* error_sites_end() { return sites + sizeof sites / sizeof sites[0]; }

}  // namespace errors
")
file(WRITE ${OUT} "${code}")
