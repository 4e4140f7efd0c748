// What an error address in ERROR.LOG is in this build: each operation that can end a run as a
// run-time error (RG_STEP_IO, RG_STEP_FAIL, RG_CHECK_IO) names its operation and file where it
// stands, and the build gathers the sites into this table (cmake/error_sites.cmake).
#pragma once
#include <cstdint>

namespace errors {

enum SiteKind : uint8_t {
  site_repeated,      // a step's operation, which --check runs as a run does
  site_lock,          // a step's lock, which --check only asks about
  site_not_repeated,  // after the answers: a write, the shift, a close, which --check never does
};

struct ErrorSite {
  uint16_t segment;       // source_segment of the source file's name
  uint16_t offset;        // the site's line
  SiteKind kind;
  const char* operation;  // "the open of"
  const char* file;       // "history.dat": with operation, "the open of history.dat"
  const char* source;     // "logon/logon_run.cpp"
};

const ErrorSite* error_sites_begin();
const ErrorSite* error_sites_end();
// The site at an address, or nullptr when no operation of this build has it.
const ErrorSite* find_error_site(uint16_t segment, uint16_t offset);

}  // namespace errors
