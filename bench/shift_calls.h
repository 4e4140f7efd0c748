// The file operations of the last-caller shift, counted by swapping the file-operations table.
#pragma once
#include <string>

namespace bench {

struct ShiftCalls {
  std::string failure;  // "" when the shift ran and left the records in place
  long records;         // records moved
  long calls;           // file operations during the shift, all kinds
  long reads, writes, sizes, others;
  bool last_first;      // every record was written before the one below it was read
  double elapsed_us;
};

// Makes path a laston.dat of n records, opens it as Torvane does and counts the shift alone.
void count_shift_calls(const std::string& path, int records, ShiftCalls& out);

// Opens path as Torvane does, shifts it once and closes it: for a system-call count from outside.
int shift_once(const char* path);

// Milliseconds of shift_once on path (open, shift, close with its sync), or -1 when it failed.
double timed_shift(const std::string& path);

// Milliseconds to copy from to a new file in 64 KiB blocks and fdatasync it, or -1.
double timed_copy(const std::string& from, const std::string& to);

// The whole file, or "" when it cannot be read.
std::string file_bytes(const std::string& path);

// Writes path as a laston.dat of n distinct records.
bool write_laston(const std::string& path, int records);

}  // namespace bench
