/*
 * Each portable name is a direct call to its POSIX or libc counterpart, so results and errno pass
 * through unchanged.
 */
#include "testkit/portable.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

namespace runtime {

std::time_t utc_time_of(std::tm* parts) { return timegm(parts); }

bool utc_parts_of(std::time_t t, std::tm* out) { return gmtime_r(&t, out) != nullptr; }

char* make_temp_directory(char* name_template) { return mkdtemp(name_template); }

// The process umask can still clear bits of 0755.
int make_directory(const char* path) { return mkdir(path, 0755); }

int make_hard_link(const char* existing, const char* name) { return link(existing, name); }

const int hangup_signal = SIGHUP;

}  // namespace runtime
