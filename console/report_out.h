// Standard output for the lines of --check, one file per platform (report_out_posix.cpp,
// report_out_windows.cpp).
#pragma once
#include <cstddef>

namespace console {

// Writes one whole line of UTF-8 text, ending in "\n", to standard output: to a console as the
// characters it stands for, to anything else (a pipe, a file) as its bytes. Returns false when it
// could not be written.
bool report_out_write(const char* bytes, size_t n);
// Writes out what report_out_write left buffered. Returns false when that failed.
bool report_out_flush();

}  // namespace console
