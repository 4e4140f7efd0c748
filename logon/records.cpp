#include "logon/records.h"

#include <cstring>

#include "runtime/io_codes.h"
#include "runtime/run_end.h"

namespace logon {

uint32_t system_counter(const SystemRecord& r) {
  uint32_t v;
  std::memcpy(&v, r.bytes + system_counter_offset, sizeof v);
  return v;
}

void set_system_counter(SystemRecord& r, uint32_t value) {
  std::memcpy(r.bytes + system_counter_offset, &value, sizeof value);
}

uint16_t day_counter(const HistoryRecord& r) {
  uint16_t v;
  std::memcpy(&v, r.bytes + day_counter_offset, sizeof v);
  return v;
}

void set_day_counter(HistoryRecord& r, uint16_t value) {
  std::memcpy(r.bytes + day_counter_offset, &value, sizeof value);
}

bool data_file_name(const SystemRecord& system, const char* file, runtime::Text& name) {
  name.length = 0;
  size_t path_length = system.bytes[0];
  size_t file_length = std::strlen(file);
  if (path_length + file_length > 255) return false;
  if (std::memchr(system.bytes + 1, 0, path_length) != nullptr) return false;
  runtime::assign(name, system.bytes + 1, path_length);
  runtime::concat(name, file, file_length);
  return true;
}

// The shift reads as many whole records as fit in 64 KiB with one call. One buffer for the run:
// a shift runs once, under the file's lock.
constexpr int32_t shift_block_records = 65536 / sizeof(LastCallerRecord);
static LastCallerRecord shift_block[shift_block_records];

void last_caller_shift(runtime::RecordFile& laston) {
  int64_t old_size = runtime::byte_size(laston);
  RG_CHECK_IO("the shift's size of", "laston.dat");
  int32_t count = runtime::record_count(laston);
  RG_CHECK_IO("the shift's count of", "laston.dat");
  for (int32_t end = count; end > 0;) {
    int32_t first = end > shift_block_records ? end - shift_block_records : 0;
    runtime::seek(laston, first);
    RG_CHECK_IO("a shift's seek in", "laston.dat");
    runtime::read_records(laston, shift_block, end - first);
    RG_CHECK_IO("a shift's read of", "laston.dat");
    // One write a record, the last first: a failure part-way leaves at most one record twice.
    // The slots written lie above the block, so what it holds is still the file's.
    for (int32_t i = end - 1; i >= first; --i) {
      runtime::seek(laston, i + 1);
      RG_CHECK_IO("a shift's seek in", "laston.dat");
      runtime::write_record(laston, &shift_block[i - first]);
      // Only the first move writes past the old end; when it fails, nothing has moved yet, and
      // the file goes back to its old size rather than keep a partial record.
      if (i == count - 1 && runtime::io_pending() != 0) runtime::cut_back(laston, old_size);
      RG_CHECK_IO("a shift's write to", "laston.dat");
    }
    end = first;
  }
  runtime::seek(laston, 0);
  RG_CHECK_IO("the seek after the shift in", "laston.dat");
}

static void two_digits(uint16_t n, uint8_t* out) {
  out[0] = static_cast<uint8_t>('0' + n / 10 % 10);
  out[1] = static_cast<uint8_t>('0' + n % 10);
}

void time_stamp(uint16_t hour, uint16_t minute, runtime::Str<8>& out) {
  uint16_t clock_hour = hour == 0 ? 12 : hour > 12 ? hour - 12 : hour;
  uint8_t text[6];
  two_digits(clock_hour, text);
  text[2] = ':';
  two_digits(minute, text + 3);
  text[5] = hour < 12 ? 'a' : 'p';
  runtime::assign(out, text, sizeof text);
}

void compose_last_caller(LastCallerRecord& r, const CallerValues& v) {
  std::memset(&r, 0, sizeof r);
  r.number = 0;
  runtime::assign(r.caller_name, v.caller_name);
  r.second_number = 1;
  runtime::assign(r.location, v.location);
  runtime::assign(r.connection, "LoCaL");
  time_stamp(v.hour, v.minute, r.logon_time);
  r.day_of_week = v.day_of_week;
  r.flag = v.flag;
}

}  // namespace logon
