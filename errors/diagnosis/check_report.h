// The plain lines of --check: one finding a line on standard output, no screen, no raw mode, no
// colour. Code page 437 bytes (names and texts of the BBS's files) are shown as the screen shows
// them, in the encoding the output takes; host paths and names are escaped where they would not
// print as themselves; the tools' own words pass as they are.
#pragma once
#include <cstddef>
#include <cstdint>

#include "console/output_encoding.h"
#include "console/report_out.h"

namespace console {

struct ReportLine {
  char text[report_line_max];
  size_t length;            // bytes in text; what does not fit is cut
  OutputEncoding encoding;  // what the CP437 bytes go out as, set by report_start
};

// Starts a line with a label such as "history.dat: ".
void report_start(ReportLine& line, const char* label);
void report_add(ReportLine& line, const char* text);
// Host text (a path, a name) through runtime::escape_host_text, so that it prints as itself; in a
// CP437 line through escape_host_text_ascii, as its bytes above 0x7F mean nothing in CP437.
void report_add_host(ReportLine& line, const char* text);
// CP437 bytes, each as the screen's painter sends its glyph (encode_glyph).
void report_add_cp437(ReportLine& line, const uint8_t* bytes, size_t n);
void report_add_number(ReportLine& line, int64_t n);
// Writes the line and a line end.
void report_finish(ReportLine& line);
// Flushes standard output. Returns false when any line could not be written.
bool report_written();

// Where the lines go, each in one call, whole: report_out_write (standard output, which a console
// is given as characters) unless a test captures them. Returns false when the line could not be
// written.
extern bool (*report_output)(const char* bytes, size_t n);
// The encoding a line is started in: report_out_encoding unless a test chooses one.
extern OutputEncoding (*report_encoding)();

}  // namespace console
