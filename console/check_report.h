// The plain lines of --check: one finding a line on standard output, no screen, no raw mode, no
// colour. Code page 437 bytes (names and texts of the BBS's files) are shown as the screen shows
// them; host paths and names are escaped where they would not print as themselves; the tools'
// own words pass as they are.
#pragma once
#include <cstddef>
#include <cstdint>

namespace console {

struct ReportLine {
  char text[2048];
  size_t length;  // bytes in text; what does not fit is cut
};

// Starts a line with a label such as "history.dat: ".
void report_start(ReportLine& line, const char* label);
void report_add(ReportLine& line, const char* text);
// Host text (a path, a name) through runtime::escape_host_text, so that it prints as itself.
void report_add_host(ReportLine& line, const char* text);
// CP437 bytes, each through the screen's glyph table.
void report_add_cp437(ReportLine& line, const uint8_t* bytes, size_t n);
void report_add_number(ReportLine& line, int64_t n);
// Writes the line and a line end.
void report_finish(ReportLine& line);
// Flushes standard output. Returns false when any line could not be written.
bool report_written();

// Where the lines go, each in one call, whole and in UTF-8: report_out_write (standard output,
// which a console is given as characters) unless a test captures them. Returns false when the
// line could not be written.
extern bool (*report_output)(const char* bytes, size_t n);

}  // namespace console
