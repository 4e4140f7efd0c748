// Why the host refuses a file, in the facts a sysop can act on: its mode, owner and group, who
// the run is, and the file system it lies on. For --check only; the run itself never asks. One
// file per platform (host_access_posix.cpp, host_access_windows.cpp).
#pragma once
#include <cstddef>

namespace runtime {

struct AccessFacts {
  char mode[32];     // "0444 (r--r--r--)"; on Windows the read-only attribute: "read-only" or ""
  char owner[80];    // "uid 0 (root)"; "" where the host does not say
  char group[80];    // "gid 0 (root)"; ""
  char user[80];     // the run's own user: "uid 65534 (nobody)", "DOMAIN\\name"
  char groups[256];  // the run's groups: "gid 65534 (nogroup), gid 27 (sudo)"; ""
  bool no_write_bit;   // no write permission for anybody: a DOS read-only file, refused to all
  bool user_may_write; // the permission bits that apply to this user allow writing
  bool user_may_read;  // and reading (for a directory: listing it)
  bool superuser;      // the run passes permission checks (root)
  bool read_only_fs;   // the file system is mounted read-only
  bool not_a_file;     // a directory, FIFO, socket or block device in the file's place
  bool user_is_owner;  // the run's user owns it
  bool user_in_group;  // the run's user is in its group, so that a group write bit would apply
  int names;           // how many names (hard links) the file has; 0 where the host does not say
  bool owner_other;    // owned by a user other than the run's and the system's (POSIX)
};

// The facts about the entry at a host path (following links). Returns false when it cannot be
// looked at (facts then hold only who the run is).
bool access_facts(const char* host_path, AccessFacts& facts);

// The local date the running program's own file was last changed (installed or built), for
// telling a report older than the program. Returns false when the host does not say.
bool program_date(int& year, int& month, int& day);

}  // namespace runtime
