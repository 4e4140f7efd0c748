// Standard output for the lines of --check, one file per platform (report_out_posix.cpp,
// report_out_windows.cpp).
#pragma once
#include <cstddef>

#include "console/output_encoding.h"

namespace console {

// The longest line written through here, its line end included: room for two whole host paths
// (runtime::host_path_max) and the words.
constexpr size_t report_line_max = 8192;

// What the lines for standard output carry the BBS's glyphs in: on POSIX a terminal's encoding
// (terminal_encoding) when standard output is one, else UTF-8 (a pipe or a file); on Windows
// always UTF-8, which report_out_write gives a console as its characters.
OutputEncoding report_out_encoding();

// Writes one whole line, ending in "\n", in report_out_encoding to standard output: to a Windows
// console as the characters it stands for, to anything else as its bytes. Returns false when it
// could not be written.
bool report_out_write(const char* bytes, size_t n);
// The same for standard error, where a failed run's failure line goes: its encoding (a terminal's
// when standard error is one, as judged for standard error itself), and one whole line written
// unbuffered, after everything the run wrote to standard output.
OutputEncoding error_out_encoding();
bool error_out_write(const char* bytes, size_t n);
// Whether host text on standard error must be escaped to ASCII: error_out_encoding is CP437.
inline bool error_out_ascii() { return error_out_encoding() == encoding_cp437; }
// Writes out what report_out_write left buffered. Returns false when that failed.
bool report_out_flush();

}  // namespace console
