// Standard calls that a host names differently, one replacement each, for the tests and the
// in-memory console, so that none of them needs to ask which host it is on.
#pragma once
#include <ctime>
#include <csignal>
#ifdef _WIN32
#include <direct.h>
#include <io.h>

#include <cstring>
#else
#include <stdlib.h>
#include <sys/stat.h>
#endif

namespace runtime {

// The time_t of a broken-down time in UTC (timegm; _mkgmtime on Windows).
inline std::time_t utc_time_of(std::tm* parts) {
#ifdef _WIN32
  return _mkgmtime(parts);
#else
  return timegm(parts);
#endif
}

// The broken-down UTC time of t into out (gmtime_r; gmtime_s, its arguments the other way round,
// on Windows). Returns false when t cannot be shown.
inline bool utc_parts_of(std::time_t t, std::tm* out) {
#ifdef _WIN32
  return gmtime_s(out, &t) == 0;
#else
  return gmtime_r(&t, out) != nullptr;
#endif
}

// Makes a new directory named by a template that ends in XXXXXX, which it fills in (mkdtemp;
// _mktemp_s and _mkdir on Windows). Returns the name, or nullptr.
inline char* make_temp_directory(char* name_template) {
#ifdef _WIN32
  if (_mktemp_s(name_template, std::strlen(name_template) + 1) != 0) return nullptr;
  return _mkdir(name_template) == 0 ? name_template : nullptr;
#else
  return mkdtemp(name_template);
#endif
}

// Makes a directory, open to its owner. Returns 0, or -1 with errno set (mkdir; _mkdir).
inline int make_directory(const char* path) {
#ifdef _WIN32
  return _mkdir(path);
#else
  return mkdir(path, 0755);
#endif
}

// The signal a lost session sends: SIGHUP on POSIX; Windows has none and reports a closed console
// window, a logoff or a shutdown as SIGTERM.
#ifdef _WIN32
constexpr int hangup_signal = SIGTERM;
#else
constexpr int hangup_signal = SIGHUP;
#endif

}  // namespace runtime
