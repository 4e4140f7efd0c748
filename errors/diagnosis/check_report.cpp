/*
 * Builds one report line at a time in a fixed buffer and hands it to report_output in a single
 * call. report_start must come first, as it resets the length and picks the encoding that later
 * additions use. A failed write does not stop the report: it stays marked until report_written
 * tells of it.
 */
#include "errors/diagnosis/check_report.h"

#include <cstdio>
#include <cstring>

#include "console/report_out.h"
#include "runtime/host_text.h"

namespace console {

static bool output_failed = false;

bool (*report_output)(const char* bytes, size_t n) = report_out_write;
OutputEncoding (*report_encoding)() = report_out_encoding;

static void put(ReportLine& line, const char* bytes, size_t n) {
  // length never passes the size of text, so this cannot wrap. No NUL is stored; readers must go
  // by length.
  size_t room = sizeof line.text - line.length;
  if (n > room) n = room;
  std::memcpy(line.text + line.length, bytes, n);
  line.length += n;
}

void report_start(ReportLine& line, const char* label) {
  line.length = 0;
  line.encoding = report_encoding();
  report_add(line, label);
}

void report_add(ReportLine& line, const char* text) { put(line, text, std::strlen(text)); }

void report_add_host(ReportLine& line, const char* text) {
  char escaped[sizeof line.text + 1];
  size_t room = sizeof line.text - line.length + 1;
  size_t n = line.encoding == encoding_cp437 ? runtime::escape_host_text_ascii(text, escaped, room)
                                             : runtime::escape_host_text(text, escaped, room);
  put(line, escaped, n);
}

void report_add_cp437(ReportLine& line, const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    char glyph[4];
    int length = encode_glyph(line.encoding, bytes[i], glyph);
    put(line, glyph, static_cast<size_t>(length));
  }
}

void report_add_number(ReportLine& line, int64_t n) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(n));
  report_add(line, digits);
}

void report_finish(ReportLine& line) {
  put(line, "\n", 1);
  if (!report_output(line.text, line.length)) output_failed = true;
  line.length = 0;
}

bool report_written() {
  // The flush applies only to the standard writer; with report_output replaced, only earlier
  // failures count.
  if (report_output == report_out_write && !report_out_flush()) output_failed = true;
  return !output_failed;
}

}  // namespace console
