// The lines of --check on POSIX: every output gets the bytes; a terminal that takes CP437 gets the
// BBS's glyphs as CP437 bytes, anything else as UTF-8.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "console/line_fold.h"
#include "console/report_out.h"
#include "console/terminal_posix.h"

namespace console {

OutputEncoding report_out_encoding() { return isatty(STDOUT_FILENO) ? terminal_encoding() : encoding_utf8; }

bool report_out_write(const char* bytes, size_t n) { return std::fwrite(bytes, 1, n, stdout) == n; }

OutputEncoding error_out_encoding() { return isatty(STDERR_FILENO) ? terminal_encoding() : encoding_utf8; }

// A terminal's width, or 0 for a pipe, a file or a terminal that does not say.
static int error_out_columns() {
  winsize w{};
  if (!isatty(STDERR_FILENO) || ioctl(STDERR_FILENO, TIOCGWINSZ, &w) != 0) return 0;
  return w.ws_col;
}

bool error_out_write(const char* bytes, size_t n) {
  if (std::fflush(stdout) != 0) return false;
  // Folded on a terminal, so no word breaks at its edge; one line to anything else, for grep.
  static char folded[report_line_max];
  int columns = error_out_columns();
  size_t length = columns > 0 ? fold_line(bytes, n, columns, error_out_encoding(), folded, sizeof folded) : 0;
  if (length > 0) {
    bytes = folded;
    n = length;
  }
  return std::fwrite(bytes, 1, n, stderr) == n && std::fflush(stderr) == 0;
}

bool report_out_flush() { return std::fflush(stdout) == 0; }

}  // namespace console
