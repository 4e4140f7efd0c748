// The host's file system, behind one table of functions. Tests replace entries to inject faults.
// Each entry makes its host call and reports: it neither waits nor retries, and it maps nothing
// but its own result. Failures are negative host error codes (an errno on POSIX, a Windows error
// code on Windows); host_error_code (io_codes.h) turns them into I/O codes. Nothing here sets the
// pending I/O code. Each platform has its file: file_ops_posix.cpp, file_ops_windows.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace runtime {

enum OpenMode : int {
  open_read = 0,        // existing file, read only
  open_read_write = 1,  // existing file, read and write
  open_create = 2,      // existing file or a new one, read and write; never cut (see truncate)
};

enum EntryKind : int { entry_none = 0, entry_file = 1, entry_directory = 2, entry_other = 3 };

// The lock between runs: one byte far past any record, never the data, so programs that take
// no locks (the BBS among them) keep reading and writing the records even where locks are
// mandatory. 2^62 bytes lies beyond any file FAT, NTFS, ext4 or a share can hold.
constexpr int64_t lock_offset = int64_t{1} << 62;
constexpr int64_t lock_length = 1;
// What try_lock gives when another handle holds the lock.
constexpr int lock_busy = 1;
// What open gives while another program holds the file so that the open must wait: on Windows
// an open without sharing (a backup, a virus scanner, the BBS writing a record), on POSIX a lease
// (Samba's kernel oplocks) that the open has just begun to break. It lies far below any negated
// host error. The wait for it is open_with_wait (lock_wait.h).
constexpr int open_busy = -(1 << 30);

// A symbolic link (on Windows a reparse point that names another file) as read_link finds it.
constexpr size_t link_target_max = 1024;
struct LinkInfo {
  bool trusted;                    // owned by the run's own user or the system's (root; Administrators)
  char owner[64];                  // the owner as the host names it: "uid 1000 (bbs)"
  char target[link_target_max];    // where it points, as the link holds it
};

// One entry of the table. It has no default, so a table that leaves an entry out does not build.
template <class Signature>
struct Entry;
template <class R, class... A>
struct Entry<R(A...)> {
  R (*call)(A...);
  constexpr Entry(R (*f)(A...)) : call(f) {}
  Entry(decltype(nullptr)) = delete;
  R operator()(A... a) const { return call(a...); }
};

struct FileOps {
  // Opens a host path without blocking, whatever it names. A directory, a FIFO or a socket is
  // refused (access denied); so is writing to a file that existed read-only, or to anything but
  // an ordinary file or a character device (a block device). Links on the way to the last
  // component are followed; a link that is the last component (and each link it leads to) only
  // when trusted (LinkInfo), each checked where it is followed, with no gap: another user's link
  // is access denied, and nothing is opened through it. A file this call creates can be written
  // by its owner whatever the umask; nothing is created through a link. Returns a handle >= 0,
  // open_busy while another program holds the file (see open_busy), or -error; open_create
  // gives the host's "exists" error when another run made the file meanwhile.
  Entry<int(const char* path, int mode)> open;
  // Closes a handle. Returns 0, or -error.
  Entry<int(int handle)> close;
  // Reads up to n bytes at byte offset. Returns the count read (short at the end), or -error.
  Entry<long(int handle, void* buffer, size_t n, int64_t offset)> read_at;
  // Writes n bytes at byte offset. Returns the count stored (short when the disk is full), or -error.
  Entry<long(int handle, const void* buffer, size_t n, int64_t offset)> write_at;
  // Size of an open file in bytes, or -error.
  Entry<int64_t(int handle)> size;
  // Cuts an open file to len bytes. Returns 0, or -error.
  Entry<int(int handle, int64_t len)> truncate;
  // Makes what was written to an open file reach the disk, with what reading it back needs (its
  // length), before it returns. Returns 0, or -error; a file that cannot be synced (a device, a
  // file system without it) gives the host's error for that, which the caller decides on.
  Entry<int(int handle)> sync;
  // Makes the entries of the directory at a host path reach the disk, so that a file just created
  // in it is still there after a power cut. Returns 0, or -error.
  Entry<int(const char* path)> sync_dir;
  // Tries once to take the exclusive lock at lock_offset on an open file. Returns 0, lock_busy
  // while another handle holds it, or -error. The wait for it is lock_with_wait (lock_wait.h).
  Entry<int(int handle)> try_lock;
  // Gives the lock back; giving back a lock not held does nothing. Closing the handle gives it
  // back too. Returns 0, or -error.
  Entry<int(int handle)> unlock;
  // Kind of the entry at a host path, following links; entry_none when absent, or -error.
  Entry<int(const char* path)> kind;
  // Calls each(ctx, name) for every entry of a directory but "." and "..". Returns 0, or -error.
  Entry<int(const char* path, void (*each)(void* ctx, const char* name), void* ctx)> list_dir;
  // Whether another process (or another handle) holds the lock at lock_offset of an open file,
  // asked without taking it where the host can, else taken and given back at once; the data is
  // never touched. Returns 1 held, 0 free, or -error.
  Entry<int(int handle)> lock_held;
  // Whether a new file could be made in the directory at a host path, judged without making
  // one: the caller's own rights, a read-only file system and the like. Returns 0, or -error.
  Entry<int(const char* directory)> may_create;
  // Whether the last component of a host path is a symbolic link, not following it (links on the
  // way are followed). Returns 1 with info filled, 0 when it is something else, or -error
  // (the host's "no such entry" when there is nothing of that name).
  Entry<int(const char* path, LinkInfo* info)> read_link;
};
static_assert(!std::is_default_constructible_v<FileOps>, "every table names all its entries");

// The table in use; points at host_file_ops unless a test swapped it.
extern FileOps file_ops;
extern const FileOps host_file_ops;

}  // namespace runtime
