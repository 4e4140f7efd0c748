// torvane --check: what a run answered Y, Y would meet here, said in plain lines, with nothing
// written, created, cut or touched. Also the pieces Kelpward's check shares.
#pragma once
#include <cstdint>

#include "console/check_report.h"

namespace logon {

// Reads what a run reads, in the order it meets it, and prints one line per finding, then the
// verdict. Returns the exit code a run answered Y, Y would end with (0 when it would succeed),
// or 1 when the lines could not be written. Draws no screen and leaves the terminal as it is.
int run_check();

// Shared with Kelpward's check.

// " code 5 (DOS ERROR, File access denied)".
void report_add_code(console::ReportLine& line, int16_t code);
// The current directory, or "(the current directory cannot be had)".
const char* current_directory();
// A host path as the sysop can find it: relative ones under the current directory.
void report_add_path(console::ReportLine& line, const char* host_path);
// The directory part of a host path ("" for a bare name: the current directory).
void directory_of(const char* host_path, char* out, size_t out_size);
// Whether a run could make a new file in that directory, judged without making one: 0 or a code.
int16_t creation_code(const char* directory);
// Whether another run holds the lock of an open file now; prints "<label>lock ..." and returns
// 0, or access denied when held (a run waits its bound, then gives up so), or the asking's code.
int16_t report_lock(const char* label, int handle);

}  // namespace logon
