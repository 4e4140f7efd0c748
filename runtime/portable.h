// Standard calls that a host names differently, one replacement each, so that no other file
// outside the platform files needs to ask which host it is on.
#pragma once
#include <ctime>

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

}  // namespace runtime
