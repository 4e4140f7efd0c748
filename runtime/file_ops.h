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

enum EntryKind : int {
  entry_none = 0,
  entry_file = 1,
  entry_directory = 2,
  entry_other = 3,
  entry_link = 4,  // a symbolic link (on Windows a name surrogate), as hold finds it
};

// The directory every walk begins in: the process's current directory, which is the main
// directory for the whole run (nothing changes it). Held by the system, so never closed.
constexpr int at_current = -100;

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

// What open gives for a name that is a symbolic link: it never follows one. The walk above the
// table (held_walk.h) holds the link, judges it and opens its target.
constexpr int open_link = -(1 << 29);

// Who owns a link, as the host tells it. Whether a run follows the link is decided once, above
// the table (link_trusted, link_rules.h), whichever backend found it.
enum LinkOwner : int {
  owner_numbered = 0,        // a user by number (POSIX): LinkInfo.owner_uid
  owner_run_user = 1,        // the account the run's process is (Windows: its token's user)
  owner_administrators = 2,  // the Administrators group, which owns what an elevated administrator makes
  owner_local_system = 3,    // the system's own account (LocalSystem)
  owner_another = 4,         // any other account or group
};

// A symbolic link (on Windows a reparse point that names another file) as read_link and hold find it.
constexpr size_t link_target_max = 1024;
struct LinkInfo {
  int owner_kind;                  // LinkOwner
  uint32_t owner_uid;              // the owner's number, for owner_numbered
  char owner[64];                  // the owner as the host names it: "uid 1000 (bbs)"
  char target[link_target_max];    // where it points, as the link holds it
};

// An entry held by itself (hold), for the walk: what it is, and which it is.
struct EntryInfo {
  int kind;                // entry_file, entry_directory, entry_other or entry_link
  uint64_t device, inode;  // the entry's identity: the search upwards stops where ".." is itself
  LinkInfo link;           // for a link: its owner and target, read from the held link itself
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
  // Opens name, one component in the held directory at (a handle from hold, or at_current), without
  // blocking, whatever it names. A directory, a FIFO or a socket is refused (access denied); so
  // is writing to a file that existed read-only, or to anything but an ordinary file or a
  // character device (a block device). A symbolic link is never followed: it gives open_link.
  // open_create makes a file that is not there, writable by its owner whatever the umask, and
  // gives the host's "exists" error when another run made it meanwhile. Returns a handle >= 0,
  // open_busy while another program holds the file (see open_busy), or -error.
  Entry<int(int at, const char* name, int mode)> open;
  // Closes a handle, of a file or of an entry held. Returns 0, or -error.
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
  // Makes the entries of the held directory at reach the disk, so that a file just created in it
  // is still there after a power cut. Returns 0, or -error.
  Entry<int(int at)> sync_dir;
  // Tries once to take the exclusive lock at lock_offset on an open file. Returns 0, lock_busy
  // while another handle holds it, or -error. The wait for it is lock_with_wait (lock_wait.h).
  Entry<int(int handle)> try_lock;
  // Gives the lock back; giving back a lock not held does nothing. Closing the handle gives it
  // back too. Returns 0, or -error.
  Entry<int(int handle)> unlock;
  // Kind of the entry name in the held directory at, not following a link (entry_link); entry_none
  // when absent (or when a name on the way is no directory), or -error.
  Entry<int(int at, const char* name)> kind;
  // Calls each(ctx, name) for every entry of the held directory at but "." and "..". Returns 0,
  // or -error.
  Entry<int(int at, void (*each)(void* ctx, const char* name), void* ctx)> list_dir;
  // Whether another process (or another handle) holds the lock at lock_offset of an open file,
  // asked without taking it where the host can, else taken and given back at once; the data is
  // never touched. Returns 1 held, 0 free, or -error.
  Entry<int(int handle)> lock_held;
  // Whether a new file could be made in the held directory at, judged without making one: the
  // caller's own rights, a read-only file system and the like. Returns 0, or -error.
  Entry<int(int at)> may_create;
  // Whether the last component of a host path is a symbolic link, not following it (links on the
  // way are followed). Returns 1 with info filled, 0 when it is something else, or -error
  // (the host's "no such entry" when there is nothing of that name).
  Entry<int(const char* path, LinkInfo* info)> read_link;
  // Holds the entry name in the held directory at by itself, never following a link, and says
  // what it is (info). name is one component, "." or ".."; at at_current it may also be a root
  // the host names ("/", "C:/", "//server/share/"). A directory is held so that the walk can go
  // on in it (on Windows it cannot be renamed or removed meanwhile). Returns a handle >= 0, to
  // close, or -error (the host's "no such entry" when there is nothing of that name).
  Entry<int(int at, const char* name, EntryInfo* info)> hold;
  // How many names (hard links) the open file has. Returns the count, or -error.
  Entry<int(int handle)> names;
};
static_assert(!std::is_default_constructible_v<FileOps>, "every table names all its entries");

// The table in use; points at host_file_ops unless a test swapped it.
extern FileOps file_ops;
extern const FileOps host_file_ops;

}  // namespace runtime
