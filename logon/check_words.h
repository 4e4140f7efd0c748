// The commands --check gives for what it finds, in the host's own shell: one file per platform
// (check_words_posix.cpp, check_words_windows.cpp).
#pragma once

namespace logon {

// The notes that convert a UTF-8 torvane.cfg to CP437, for the file by the name it lies under.
void report_utf8_conversion(const char* file);
// The fix for a history.dat without a record: a first one of zeros, in the host directory dir,
// for the file by the name it lies under (HISTORY.DAT for one to make).
void report_first_record(const char* dir, const char* name);

}  // namespace logon
