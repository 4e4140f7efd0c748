/*
 * Puts the portable names on the Microsoft C runtime and Win32, converting results where the
 * conventions differ.
 */
#include "testkit/portable.h"

#include <windows.h>
#include <direct.h>
#include <io.h>

#include <csignal>
#include <cstring>

namespace runtime {

std::time_t utc_time_of(std::tm* parts) { return _mkgmtime(parts); }

bool utc_parts_of(std::time_t t, std::tm* out) { return gmtime_s(out, &t) == 0; }

char* make_temp_directory(char* name_template) {
  // The size includes the closing NUL. This only picks an unused name; _mkdir below fails if it
  // has been taken since.
  if (_mktemp_s(name_template, std::strlen(name_template) + 1) != 0) return nullptr;
  return _mkdir(name_template) == 0 ? name_template : nullptr;
}

int make_directory(const char* path) { return _mkdir(path); }

int make_hard_link(const char* existing, const char* name) { return CreateHardLinkA(name, existing, nullptr) ? 0 : -1; }

const int hangup_signal = SIGTERM;

}  // namespace runtime
