// The findings both tools' --check print alike: a code in words, host paths as the sysop finds
// them, whether a new file could be made, and whether another run holds a lock now.
#pragma once
#include <cstddef>
#include <cstdint>

#include "console/check_report.h"

namespace errors {

// " code 5 (DOS ERROR, File access denied)".
void report_add_code(console::ReportLine& line, int16_t code);
// A record file's size as a run counts it: "N bytes: K whole records of R bytes, X bytes past
// the last".
void report_add_records(console::ReportLine& line, int64_t bytes, int32_t record_size);
// The current directory, or "(the current directory cannot be had)".
const char* current_directory();
// A host path as the sysop can find it: relative ones under the current directory.
void report_add_path(console::ReportLine& line, const char* host_path);
// The directory part of a host path ("" for a bare name: the current directory).
void directory_of(const char* host_path, char* out, size_t out_size);
// Whether a run could make a new file in that directory, judged without making one: 0 or a code.
int16_t creation_code(const char* directory);
// The symbolic links a run's open would meet at the last component of a host path, one line each
// ("<label>a symbolic link owned by uid 1000 (bbs) to /etc/shadow: ..."), up to the first that a
// run refuses. Returns 0, or access denied (5) for a link of another user, which a run refuses
// with nothing read or written through it, or the code of a look that failed.
int16_t report_links(const char* label, const char* host_path);
// One try of the run's open of a host path in mode; when another program holds the file so that a
// run must wait (a lease, which this try begins to break; on Windows an open without sharing),
// prints "<label>lease held by another program; a run waits up to 5 s". Opens nothing it keeps.
void report_busy(const char* label, const char* host_path, int mode);
// Whether another run holds the lock of an open file now; prints "<label>lock ..." and returns
// 0, or access denied when held (a run waits its bound, then gives up so), or the asking's code.
int16_t report_lock(const char* label, int handle);

}  // namespace errors
