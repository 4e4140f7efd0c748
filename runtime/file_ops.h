// The host's file system, behind one table of functions. Tests replace entries to inject faults.
// Every function returns a negative host error code on failure (an errno on POSIX, a Windows
// error code on Windows); host_error_code (io_codes.h) turns it into an I/O code. Nothing here
// sets the pending I/O code. Each platform has its file: file_ops_posix.cpp, file_ops_windows.cpp.
#pragma once
#include <cstddef>
#include <cstdint>

namespace runtime {

enum OpenMode : int {
  open_read = 0,         // existing file, read only
  open_read_write = 1,   // existing file, read and write
  open_create = 2,       // existing file or a new one, read and write; never cut (see truncate)
  open_append = 3,       // existing file, write only (callers position at the end themselves)
};

enum EntryKind : int { entry_none = 0, entry_file = 1, entry_directory = 2, entry_other = 3 };

// The lock between runs: one byte far past any record, never the data, so programs that take
// no locks (the BBS among them) keep reading and writing the records even where locks are
// mandatory. 2^62 bytes lies beyond any file FAT, NTFS, ext4 or a share can hold.
constexpr int64_t lock_offset = int64_t{1} << 62;
constexpr int64_t lock_length = 1;
// How long a run waits for a lock another process holds before it gives up (access denied).
constexpr uint32_t lock_wait_ms = 5000;

struct FileOps {
  // Opens a host path without blocking, whatever it names. A directory, a FIFO or a socket is
  // refused (access denied); so is writing to a file that existed read-only. A file this call
  // creates can be written by its owner whatever the umask. Returns a handle >= 0, or -error.
  int (*open)(const char* path, int mode);
  // Closes a handle. Returns 0, or -error.
  int (*close)(int handle);
  // Reads up to n bytes at byte offset. Returns the count read (short at the end), or -error.
  long (*read_at)(int handle, void* buffer, size_t n, int64_t offset);
  // Writes n bytes at byte offset. Returns the count stored (short when the disk is full), or -error.
  long (*write_at)(int handle, const void* buffer, size_t n, int64_t offset);
  // Size of an open file in bytes, or -error.
  int64_t (*size)(int handle);
  // Cuts an open file to len bytes. Returns 0, or -error.
  int (*truncate)(int handle, int64_t len);
  // Takes the exclusive lock at lock_offset on an open file, waiting up to wait_ms while another
  // process holds it. Returns 0, or -error (an access-denied error after the wait).
  int (*lock)(int handle, uint32_t wait_ms);
  // Gives the lock back. Closing the handle gives it back too. Returns 0, or -error.
  int (*unlock)(int handle);
  // Kind of the entry at a host path, following links; entry_none when absent, or -error.
  int (*kind)(const char* path);
  // Calls each(ctx, name) for every entry of a directory but "." and "..". Returns 0, or -error.
  int (*list_dir)(const char* path, void (*each)(void* ctx, const char* name), void* ctx);
  // Whether another process (or another handle) holds the lock at lock_offset of an open file,
  // asked without taking it where the host can, else taken and given back at once; the data is
  // never touched. Returns 1 held, 0 free, or -error.
  int (*lock_held)(int handle);
  // Whether a new file could be made in the directory at a host path, judged without making
  // one: the caller's own rights, a read-only file system and the like. Returns 0, or -error.
  int (*may_create)(const char* directory);
};

// The table in use; points at host_file_ops unless a test swapped it.
extern FileOps file_ops;
extern const FileOps host_file_ops;

}  // namespace runtime
