// The lines of --check on POSIX: every output gets the bytes; a terminal that takes CP437 gets the
// BBS's glyphs as CP437 bytes, anything else as UTF-8.
#include <unistd.h>

#include <cstdio>

#include "console/report_out.h"
#include "console/terminal_posix.h"

namespace console {

OutputEncoding report_out_encoding() { return isatty(STDOUT_FILENO) ? terminal_encoding() : encoding_utf8; }

bool report_out_write(const char* bytes, size_t n) { return std::fwrite(bytes, 1, n, stdout) == n; }

OutputEncoding error_out_encoding() { return isatty(STDERR_FILENO) ? terminal_encoding() : encoding_utf8; }

bool error_out_write(const char* bytes, size_t n) {
  if (std::fflush(stdout) != 0) return false;
  return std::fwrite(bytes, 1, n, stderr) == n && std::fflush(stderr) == 0;
}

bool report_out_flush() { return std::fflush(stdout) == 0; }

}  // namespace console
