// The lines of --check on POSIX: a terminal shows UTF-8 as it is, so every output gets the bytes.
#include <cstdio>

#include "console/report_out.h"

namespace console {

bool report_out_write(const char* bytes, size_t n) { return std::fwrite(bytes, 1, n, stdout) == n; }

bool report_out_flush() { return std::fflush(stdout) == 0; }

}  // namespace console
