// The BBS's own records, byte for byte as renegade.dat, history.dat and laston.dat hold them.
// Integers in them are little-endian, as on the host this builds for.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

#include "runtime/pstring.h"
#include "runtime/record_file.h"

namespace logon {

// Records are read and written as they lie in memory, so a big-endian host would write every
// counter and date of the BBS's files byte-swapped.
static_assert(std::endian::native == std::endian::little,
              "little-endian hosts only: the BBS's files hold little-endian integers, and records "
              "are read and written as they lie in memory");

constexpr int32_t system_record_size = 9471;
constexpr int32_t history_record_size = 45;
constexpr int32_t last_caller_record_size = 92;

constexpr size_t system_counter_offset = 5902;  // 32-bit
constexpr size_t day_counter_offset = 21;       // 16-bit

// The single record of renegade.dat: a data path at offset 0; everything else is the BBS's.
struct SystemRecord {
  uint8_t bytes[system_record_size];
};

// One day of history.dat; the last record is the current day's.
struct HistoryRecord {
  uint8_t bytes[history_record_size];
};

#pragma pack(push, 1)
struct LastCallerRecord {
  int32_t number;                  // 0
  runtime::Str<36> caller_name;    // 4
  uint16_t second_number;          // 41
  runtime::Str<30> location;       // 43
  runtime::Str<5> connection;      // 74
  runtime::Str<8> logon_time;      // 80
  uint16_t day_of_week;            // 89
  uint8_t flag;                    // 91
};
#pragma pack(pop)

// The text fields a run fills from torvane.cfg: the sysop name and the location are cut to them.
constexpr int caller_name_capacity = decltype(LastCallerRecord::caller_name)::capacity;
constexpr int location_capacity = decltype(LastCallerRecord::location)::capacity;

static_assert(sizeof(SystemRecord) == 9471);
static_assert(sizeof(HistoryRecord) == 45);
static_assert(sizeof(LastCallerRecord) == 92);
static_assert(offsetof(LastCallerRecord, number) == 0);
static_assert(offsetof(LastCallerRecord, caller_name) == 4);
static_assert(offsetof(LastCallerRecord, second_number) == 41);
static_assert(offsetof(LastCallerRecord, location) == 43);
static_assert(offsetof(LastCallerRecord, connection) == 74);
static_assert(offsetof(LastCallerRecord, logon_time) == 80);
static_assert(offsetof(LastCallerRecord, day_of_week) == 89);
static_assert(offsetof(LastCallerRecord, flag) == 91);

uint32_t system_counter(const SystemRecord& r);
void set_system_counter(SystemRecord& r, uint32_t value);
uint16_t day_counter(const HistoryRecord& r);
void set_day_counter(HistoryRecord& r, uint16_t value);

// The data path's text followed directly by file. Returns false, leaving name empty, when the
// join would pass 255 characters or the path holds a NUL byte: such a name would open another file.
bool data_file_name(const SystemRecord& system, const char* file, runtime::Text& name);

// Moves every record of the open laston.dat up one place, last first, so that a failure part-way
// leaves each former record whole somewhere (at most one of them twice); then positions the file at
// record 0. Reads from the end in blocks of 64 KiB, writes one record at a time. Ends the run at
// the first failed operation.
void last_caller_shift(runtime::RecordFile& laston);

// "hh:mmx": the 12-hour clock, two digits each, "a" before noon and "p" from noon.
void time_stamp(uint16_t hour, uint16_t minute, runtime::Str<8>& out);

// The values of one new last-caller record; texts are cut to their fields.
struct CallerValues {
  std::string_view caller_name;
  std::string_view location;
  uint16_t hour, minute;
  uint16_t day_of_week;  // 0 = Sunday
  uint8_t flag;          // 0 from a logon, 1 from a fresh file
};

// 92 zero bytes, then the values.
void compose_last_caller(LastCallerRecord& r, const CallerValues& v);

}  // namespace logon
