// The host's half of the error mapping, data only, one file per platform (io_codes_posix.cpp,
// io_codes_windows.cpp); io_codes.cpp applies the rules to it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace runtime {

struct HostErrorRow {
  int host_error;
  int16_t code;
};

extern const HostErrorRow host_error_rows[];
extern const size_t host_error_row_count;
// The code of a host error the rows do not name.
int16_t unnamed_host_error_code(int host_error);
// The host's errors for "that name exists already".
extern const int host_exists_errors[];
extern const size_t host_exists_error_count;
// The host's errors of a lookup for "no such entry here".
extern const int host_absent_errors[];
extern const size_t host_absent_error_count;
// The host's errors of a sync for "this file cannot be synced" (a device, a file system without sync).
extern const int host_unsyncable_errors[];
extern const size_t host_unsyncable_error_count;

// The host's errors that the walk above the table (held_walk.cpp) gives of its own: a link it
// refuses to follow, a loop of links (the cap reached), a name on the way that is no directory,
// a directory on the way that is not there.
struct HostWalkErrors {
  int refused, loop, not_directory, missing_directory;
};
extern const HostWalkErrors host_walk_errors;

}  // namespace runtime
