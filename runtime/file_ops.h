// The host's file system, behind one table of functions. Tests replace entries to inject faults.
// Every function returns a negative errno on failure; nothing here sets the pending I/O code.
#pragma once
#include <cstddef>
#include <cstdint>

namespace runtime {

enum OpenMode : int {
  open_read = 0,         // existing file, read only
  open_read_write = 1,   // existing file, read and write
  open_create = 2,       // create or cut to length 0, read and write
  open_append = 3,       // existing file, write only (callers position at the end themselves)
};

enum EntryKind : int { entry_none = 0, entry_file = 1, entry_directory = 2, entry_other = 3 };

struct FileOps {
  // Opens a host path. Returns a handle >= 0, or -errno.
  int (*open)(const char* path, int mode);
  // Closes a handle. Returns 0, or -errno.
  int (*close)(int handle);
  // Reads up to n bytes at byte offset. Returns the count read (short at the end), or -errno.
  long (*read_at)(int handle, void* buffer, size_t n, int64_t offset);
  // Writes n bytes at byte offset. Returns the count stored (short when the disk is full), or -errno.
  long (*write_at)(int handle, const void* buffer, size_t n, int64_t offset);
  // Size of an open file in bytes, or -errno.
  int64_t (*size)(int handle);
  // Cuts an open file to len bytes. Returns 0, or -errno.
  int (*truncate)(int handle, int64_t len);
  // Kind of the entry at a host path, following links; entry_none when absent, or -errno.
  int (*kind)(const char* path);
  // Calls each(ctx, name) for every entry of a directory but "." and "..". Returns 0, or -errno.
  int (*list_dir)(const char* path, void (*each)(void* ctx, const char* name), void* ctx);
};

// The table in use; points at host_file_ops unless a test swapped it.
extern FileOps file_ops;
extern const FileOps host_file_ops;

}  // namespace runtime
