// Standard calls that a host names differently, one replacement each, for the tests and the
// in-memory console, so that none of them needs to ask which host it is on (portable_posix.cpp,
// portable_windows.cpp).
#pragma once
#include <ctime>

namespace runtime {

// The time_t of a broken-down time in UTC (timegm; _mkgmtime on Windows).
std::time_t utc_time_of(std::tm* parts);

// The broken-down UTC time of t into out (gmtime_r; gmtime_s, its arguments the other way round,
// on Windows). Returns false when t cannot be shown.
bool utc_parts_of(std::time_t t, std::tm* out);

// Makes a new directory named by a template that ends in XXXXXX, which it fills in (mkdtemp;
// _mktemp_s and _mkdir on Windows). Returns the name, or nullptr.
char* make_temp_directory(char* name_template);

// Makes a directory, open to its owner. Returns 0, or -1 with errno set (mkdir; _mkdir).
int make_directory(const char* path);

// Gives the file existing a second name (a hard link). Returns 0, or -1 (link; CreateHardLinkA).
int make_hard_link(const char* existing, const char* name);

// The signal a lost session sends: SIGHUP on POSIX; Windows has none and reports a closed console
// window, a logoff or a shutdown as SIGTERM.
extern const int hangup_signal;

}  // namespace runtime
