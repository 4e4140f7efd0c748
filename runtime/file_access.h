// What record files and text files share: the name, the open with its lock and its cut, the
// close, the failure of a host call and the short-write rule, each decided here once.
// Each sets the pending I/O code on failure and leaves nothing open behind it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/io_codes.h"
#include "runtime/lock_wait.h"
#include "runtime/open_account.h"

namespace runtime {

// Copies a file's name, whole up to 255 characters.
void assign_name(char (&name)[256], const char* from);
// Sets the pending code of a host call that failed with -host_error.
void fail_host(long negative_error, HostOp op);
// The I/O code of an open that failed with what file_ops.open (or open_with_wait) gave: access
// denied (5) for a file another program still holds without sharing, else the host's code.
int16_t open_failure_code(int failed_open);

// Opens the file named (a DOS name; with a directory, one component looked up in that directory
// alone, held as directory_held, as resolve_in_directory does) in the OpenMode asked, noted among the open
// files; when locked, also takes its lock between runs. Another program's hold on the file (an
// unshared open on Windows, a lease on POSIX) and the lock are both waited for, until one
// deadline (lock_wait.h). A create that another run beat to the name opens the file that run
// made. An open that may create (open_create) then syncs the directory that holds the file, so
// that the new entry outlasts a power cut as the file's data will. Returns the handle, or -1
// with the pending code set: 102 for an empty name, the resolver's code, the host's (5 for
// another user's link, and for a file of more than one name where the host lets users link files
// they may not write: link_rules.h), 4 when the table of open files is full, 5 when the file stays held or
// the lock stays held. What the open met is kept in account (open_account.h), which is the open's
// own; directory_links are the links the walk to directory followed, within the one cap.
int open_named(const char* name, int mode, bool locked, Deadline by, OpenAccount& account,
               const char* directory = nullptr, int directory_held = -1, int directory_links = 0);
// The directory that holds a host path: all before its last '/', "/" for a file at the root, "."
// for a bare name. Returns false when it does not fit out_size.
bool host_directory_of(const char* path, char* out, size_t out_size);
// Cuts a file just opened to length 0; on failure closes it. Returns false on failure.
bool cut_whole(int handle);
// Closes a handle after a failure, keeping the pending code as it is.
void drop(int handle);
// Closes a handle; a failure of the host's close sets the pending code.
void close_handle(int handle);
// Makes what was written to a handle reach the disk. A file that cannot be synced (a device such
// as /dev/null, a file system without sync) needs none: no error. A failure is the host's code,
// 101 when the disk is full. Returns false on failure, with the pending code set.
bool sync_handle(int handle);
// Writes n bytes at offset. A write that stores fewer bytes than asked is a disk write error
// (101), as when the disk is full; a host error gives its code. Returns the bytes stored.
size_t write_stored(int handle, const void* bytes, size_t n, int64_t offset);

}  // namespace runtime
