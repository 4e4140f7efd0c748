// DOS names as host paths: backslashes, names in any case, drive letters. The host's own side is
// dos_name_host.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/open_account.h"

namespace runtime {

// Turns a DOS-style name into a host path that exists, through file_ops.kind and file_ops.list_dir.
// creating: the last component may be absent; an entry matching it case-insensitively is reused,
// else the name is kept in the case asked for. Only "no such entry" (and "not a directory") from
// the host means a name is absent; a name whose exact spelling is absent from a directory that
// cannot be listed is unknown there, and the answer is access denied (5): in the search of a drive
// path upwards too, when a match further up would otherwise be taken. Returns 0 with out filled,
// io_path_not_found (3) when a directory on the way is missing, io_file_not_found (2) when the
// file is, 3 when the result would not fit out, 5 for a name that cannot be known, or the code of
// a look that failed (an I/O error: 162).
// The walk holds each directory on the way before it looks in it, and follows a link on the way
// only where its owner is trusted (held_walk.h); the file itself is looked at, not followed: its
// open follows it. With held non-null, the directory that holds the file stays held for its open
// there: *held is its handle (at_current for the current directory), which the caller lets go
// (let_go); on failure *held is at_current.
// How it went is kept in *account (the rule, the base, each stop, the links on the way, the
// answer): the account of the open that asked, so that no later look changes it. Null keeps none.
int16_t resolve_dos_name(const char* name, bool creating, char* out, size_t out_size, int* held = nullptr,
                         OpenAccount* account = nullptr);
// The host directory that holds a DOS name's last component, found as resolve_dos_name finds it
// ("" for the current directory), with the same codes, and where that component begins in name
// (*file_at): so that several files named on one data path are all opened in the one directory
// it gave; with held non-null, held as resolve_dos_name holds it, so that they are all opened in
// that one directory even when its name is moved meanwhile. With out null only *file_at is
// given, and nothing is looked up.
int16_t resolve_dos_directory(const char* name, char* out, size_t out_size, size_t* file_at, int* held = nullptr,
                              OpenAccount* account = nullptr);
// The last step of resolve_dos_name alone: file (one DOS component) in the directory that
// resolve_dos_directory gave, held_directory its handle and host_directory its text. Same codes.
int16_t resolve_in_directory(const char* host_directory, int held_directory, const char* file, bool creating,
                             char* out, size_t out_size, OpenAccount* account = nullptr);

}  // namespace runtime
