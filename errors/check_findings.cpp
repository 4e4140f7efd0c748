/*
 * Puts findings about error codes, record counts, paths and locks into words for a report. The
 * report_add functions append to a line the caller holds, while report_lock starts and finishes
 * its own and uses report_add_code for the error part. Sizes, codes and lock state come in as
 * arguments; only the current directory is asked of the host.
 */
#include "errors/check_findings.h"

#include <cstring>

#include "errors/error_classes.h"
#include "runtime/dos_name.h"
#include "runtime/dos_name_host.h"
#include "runtime/file_ops.h"
#include "runtime/io_codes.h"
#include "runtime/lock_wait.h"

namespace errors {

void report_add_code(console::ReportLine& line, int16_t code) {
  ErrorClassification e = classify_error(code);
  // The label can end in blanks; they are cut so the comma follows the last letter.
  size_t label_length = e.class_label.length;
  while (label_length > 0 && e.class_label.chars[label_length - 1] == ' ') --label_length;
  console::report_add(line, " code ");
  console::report_add_number(line, code);
  console::report_add(line, " (");
  console::report_add_cp437(line, e.class_label.chars, label_length);
  console::report_add(line, ", ");
  console::report_add_cp437(line, e.description.chars, e.description.length);
  console::report_add(line, ")");
}

// record_size must not be zero, as it divides. 1000 bytes at 128 give 7 whole records and 104
// bytes past the last.
void report_add_records(console::ReportLine& line, int64_t bytes, int32_t record_size) {
  int64_t records = bytes / record_size;
  console::report_add_number(line, bytes);
  console::report_add(line, " bytes: ");
  console::report_add_number(line, records);
  console::report_add(line, records == 1 ? " whole record of " : " whole records of ");
  console::report_add_number(line, record_size);
  console::report_add(line, " bytes, ");
  console::report_add_number(line, bytes % record_size);
  console::report_add(line, " bytes past the last");
}

// The result may point at the static buffer, which the next call overwrites.
const char* current_directory() {
  static char cwd[runtime::host_path_max];
  if (!runtime::host_current_directory(cwd, sizeof cwd)) return "(the current directory cannot be had)";
  return cwd;
}

void report_add_path(console::ReportLine& line, const char* host_path) {
  // An empty path stops before host_path[1] is read; "C:" at the front counts as absolute.
  bool absolute = host_path[0] == '/' || (host_path[0] != '\0' && host_path[1] == ':');
  if (!absolute) {
    const char* cwd = current_directory();
    console::report_add_host(line, cwd);
    size_t n = std::strlen(cwd);
    if (host_path[0] != '\0' && !(std::strcmp(host_path, ".") == 0)) {
      // A root directory already ends in a slash, so "/" and "a" give "/a".
      if (n > 0 && cwd[n - 1] != '/') console::report_add(line, "/");
      console::report_add_host(line, host_path);
    }
    return;
  }
  console::report_add_host(line, host_path);
}

// held is 0 for free, positive for held, negative when the query failed; code matters only in the
// last two.
void report_lock(const char* label, int held, int16_t code) {
  console::ReportLine line;
  console::report_start(line, label);
  if (held == 0) {
    console::report_add(line, "lock free: no other run holds it now");
  } else if (held > 0) {
    console::report_add(line, "lock held by another run now: a run waits up to ");
    console::report_add_number(line, runtime::lock_wait_ms / 1000);
    console::report_add(line, " s for it, then gives up:");
    report_add_code(line, code);
  } else {
    console::report_add(line, "its lock cannot be asked about:");
    report_add_code(line, code);
  }
  console::report_finish(line);
}

}  // namespace errors
