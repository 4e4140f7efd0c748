// Host error codes for faults that tests inject, by what they mean, as this host's file
// operations give them: errno values on POSIX, Windows error codes on Windows.
#pragma once

namespace testing_support {

struct HostErrorValues {
  int access_denied;        // -> 5
  int too_many_open_files;  // -> 4
  int write_protected;      // -> 150
  int drive_not_ready;      // -> 152
  int device_fault;         // -> 162
  int disk_full;            // -> 101 on a write or a sync
  int disk_full_other;      // the host's other disk-full code (a quota): 101 as well
  int cannot_sync;          // a sync of a device or of a file system without sync: no error
  int exists;               // a create that another run beat to the name
  int no_such_entry;        // a look that finds nothing: the one answer that means absent
};

extern const HostErrorValues host_errors;

}  // namespace testing_support
