/*
 * Keeps a small set of files in memory behind the runtime::FileOps table, so that code using
 * file_ops runs without a disk and can be made to fail at a chosen operation. use_memory_fs clears
 * the state and puts the table in place; files and the failure are set up after it, and
 * stop_memory_fs gives the host's table back. The operations share fs, the handle slots and the
 * directory slots, and report trouble as a negative errno.
 */
#include "testkit/memory_fs.h"

#include <cerrno>
#include <cstring>

#include "runtime/ascii_case.h"
#include "runtime/file_ops.h"

namespace fuzzing {

namespace {

MemoryFs* fs = nullptr;

// Handles are file index + 100, so a stray small number is never one.
constexpr int first_handle = 100;

// An open file: file is the index in fs->files, and mode is kept so that memory_write can refuse a
// handle opened for reading.
struct Open {
  bool used;
  int file;
  int mode;
};
Open handles[16];

// Directories are dropped from the path: data/a.dat and a.dat are the same file, and a path ending
// in a slash gives an empty name.
std::string last_component(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/') base = p + 1;
  return base;
}

int index_of(const std::string& name) {
  for (int i = 0; i < memory_file_count; ++i)
    if (fs->files[i].exists && fs->files[i].name == name) return i;
  return -1;
}

// Counts the operation; true when it is the one to fail.
bool failing() { return fs->operations++ == fs->fail_at; }

// Valid handles are 100 to 115 with their slot in use; others, closed ones included, give null,
// which callers turn into -EBADF.
Open* handle_of(int handle) {
  int h = handle - first_handle;
  if (h < 0 || h >= static_cast<int>(sizeof handles / sizeof handles[0]) || !handles[h].used) return nullptr;
  return &handles[h];
}

// Held directories: every directory is one, so a hold of one needs only a number of its own.
constexpr int first_directory = 1000;
// Numbers 1000 to 1015, clear of the file handles, so memory_close can tell the two apart by
// value.
bool directories[16];

bool directory_of(int at) {
  if (at == runtime::at_current) return true;
  int d = at - first_directory;
  return d >= 0 && d < static_cast<int>(sizeof directories / sizeof directories[0]) && directories[d];
}

int memory_open(int at, const char* path, int mode) {
  if (!directory_of(at)) return -EBADF;
  // A bad directory is refused before failing counts the operation, so it does not shift which one
  // fails. fail_errno is a positive errno; left at 0, the chosen failure would return 0 and not an
  // error.
  if (failing()) return -fs->fail_errno;
  std::string name = last_component(path);
  if (name.empty()) return -EISDIR;
  int f = index_of(name);
  if (f < 0) {
    // Only open_create makes a file, and it leaves the bytes of an existing one alone; cutting
    // takes a memory_truncate.
    if (mode != runtime::open_create) return -ENOENT;
    for (int i = 0; i < memory_file_count && f < 0; ++i)
      if (!fs->files[i].exists) f = i;
    if (f < 0) return -ENOSPC;
    fs->files[f] = {name, "", true};
  }
  for (int h = 0; h < static_cast<int>(sizeof handles / sizeof handles[0]); ++h) {
    if (handles[h].used) continue;
    handles[h] = {true, f, mode};
    return h + first_handle;
  }
  return -EMFILE;
}

int memory_close(int handle) {
  int d = handle - first_directory;
  if (d >= 0 && d < static_cast<int>(sizeof directories / sizeof directories[0]) && directories[d]) {
    directories[d] = false;
    return failing() ? -fs->fail_errno : 0;
  }
  Open* o = handle_of(handle);
  if (o == nullptr) return -EBADF;
  // The slot is freed before the failure is decided, so a failed close still gives up the handle.
  o->used = false;
  return failing() ? -fs->fail_errno : 0;
}

long memory_read(int handle, void* buffer, size_t n, int64_t offset) {
  Open* o = handle_of(handle);
  if (o == nullptr) return -EBADF;
  bool fail = failing();
  if (fail && !fs->fail_partial) return -fs->fail_errno;
  // A partial failure shortens the transfer instead of returning an error; partial_bytes 0 reads
  // like the end of the file.
  if (fail && fs->partial_bytes < n) n = fs->partial_bytes;
  const std::string& bytes = fs->files[o->file].bytes;
  if (offset < 0) return -EINVAL;
  if (static_cast<uint64_t>(offset) >= bytes.size()) return 0;
  // At offset 90 of 100 bytes a read of 20 takes 10.
  size_t take = bytes.size() - static_cast<size_t>(offset);
  if (take > n) take = n;
  std::memcpy(buffer, bytes.data() + offset, take);
  return static_cast<long>(take);
}

long memory_write(int handle, const void* buffer, size_t n, int64_t offset) {
  Open* o = handle_of(handle);
  if (o == nullptr) return -EBADF;
  if (o->mode == runtime::open_read) return -EBADF;
  bool fail = failing();
  if (fail && !fs->fail_partial) return -fs->fail_errno;
  if (fail && fs->partial_bytes < n) n = fs->partial_bytes;
  // Offsets past 16777216 are refused, so a write at a wild position cannot make the string grow
  // to gigabytes.
  if (offset < 0 || offset > (1 << 24)) return -EFBIG;
  std::string& bytes = fs->files[o->file].bytes;
  size_t end = static_cast<size_t>(offset) + n;
  // A write past the end fills the gap with zero bytes: 4 bytes at offset 10 of a 6-byte file make
  // it 14 long, bytes 6 to 9 zero.
  if (bytes.size() < end) bytes.resize(end, '\0');
  std::memcpy(&bytes[static_cast<size_t>(offset)], buffer, n);
  return static_cast<long>(n);
}

int64_t memory_size(int handle) {
  Open* o = handle_of(handle);
  if (o == nullptr) return -EBADF;
  if (failing()) return -fs->fail_errno;
  return static_cast<int64_t>(fs->files[o->file].bytes.size());
}

int memory_truncate(int handle, int64_t len) {
  Open* o = handle_of(handle);
  if (o == nullptr) return -EBADF;
  if (failing()) return -fs->fail_errno;
  std::string& bytes = fs->files[o->file].bytes;
  // Only shortens; a length past the end, or a negative one, succeeds and changes nothing.
  if (len >= 0 && static_cast<uint64_t>(len) < bytes.size()) bytes.resize(static_cast<size_t>(len));
  return 0;
}

int memory_sync(int handle) {
  if (handle_of(handle) == nullptr) return -EBADF;
  return failing() ? -fs->fail_errno : 0;
}

int memory_sync_dir(int at) {
  if (!directory_of(at)) return -EBADF;
  return failing() ? -fs->fail_errno : 0;
}

// One process: a lock is always free, but it can fail like any other operation.
int memory_try_lock(int handle) {
  if (handle_of(handle) == nullptr) return -EBADF;
  return failing() ? -fs->fail_errno : 0;
}

int memory_unlock(int handle) { return memory_try_lock(handle); }

int memory_kind(int at, const char* path) {
  if (!directory_of(at)) return -EBADF;
  if (failing()) return -fs->fail_errno;
  std::string name = last_component(path);
  if (index_of(name) >= 0) return runtime::entry_file;
  // Every other name is a directory, so any data path leads somewhere; a file name asked for
  // in it that the fuzzer did not give is then simply absent.
  for (const char* known : {"torvane.cfg", "renegade.dat", "history.dat", "laston.dat", "ERROR.LOG"}) {
    // The length test comes first, so same_in_any_case compares two names that both have
    // name.size() characters.
    if (name.size() == std::strlen(known) && runtime::same_in_any_case(name.data(), known, name.size()))
      return runtime::entry_none;
  }
  return runtime::entry_directory;
}

int memory_list_dir(int at, void (*each)(void* ctx, const char* name), void* ctx) {
  if (!directory_of(at)) return -EBADF;
  if (failing()) return -fs->fail_errno;
  for (int i = 0; i < memory_file_count; ++i)
    if (fs->files[i].exists) each(ctx, fs->files[i].name.c_str());
  return 0;
}

int memory_lock_held(int handle) {
  if (handle_of(handle) == nullptr) return -EBADF;
  return failing() ? -fs->fail_errno : 0;
}

int memory_may_create(int at) {
  if (!directory_of(at)) return -EBADF;
  return failing() ? -fs->fail_errno : 0;
}

// The memory holds no links.
int memory_read_link(const char*, runtime::LinkInfo*) { return failing() ? -fs->fail_errno : 0; }

// A file is held as a directory handle would be: the walk only asks what it is and closes it.
int memory_hold(int at, const char* name, runtime::EntryInfo* info) {
  if (!directory_of(at)) return -EBADF;
  // memory_kind counts the operation and may fail it, so failing is not called here a second time.
  int kind = memory_kind(at, name);
  if (kind < 0) return kind;
  if (kind == runtime::entry_none) return -ENOENT;
  for (int d = 0; d < static_cast<int>(sizeof directories / sizeof directories[0]); ++d) {
    if (directories[d]) continue;
    directories[d] = true;
    info->kind = kind;
    info->device = 1;
    // The number comes from the slot, not the name; the + 1 keeps it from being 0.
    info->inode = static_cast<uint64_t>(d) + 1;
    return first_directory + d;
  }
  return -EMFILE;
}

// Every file has its one name.
int memory_names(int handle) {
  if (handle_of(handle) == nullptr) return -EBADF;
  return failing() ? -fs->fail_errno : 1;
}

const runtime::FileOps memory_file_ops = {.open = memory_open, .close = memory_close, .read_at = memory_read,
                                          .write_at = memory_write, .size = memory_size,
                                          .truncate = memory_truncate, .sync = memory_sync,
                                          .sync_dir = memory_sync_dir, .try_lock = memory_try_lock,
                                          .unlock = memory_unlock, .kind = memory_kind,
                                          .list_dir = memory_list_dir,
                                          .lock_held = memory_lock_held, .may_create = memory_may_create,
                                          .read_link = memory_read_link, .hold = memory_hold,
                                          .names = memory_names};

}  // namespace

void use_memory_fs(MemoryFs& m) {
  fs = &m;
  // Wipes m's files and, below, its failure settings, so put_file and fail_at come after this
  // call.
  for (MemoryFile& f : m.files) f = {"", "", false};
  m.operations = 0;
  m.fail_at = -1;
  m.fail_errno = 0;
  m.fail_partial = false;
  m.partial_bytes = 0;
  for (Open& o : handles) o = {false, 0, 0};
  for (bool& d : directories) d = false;
  runtime::file_ops = memory_file_ops;
}

void stop_memory_fs() { runtime::file_ops = runtime::host_file_ops; }

MemoryFile& put_file(MemoryFs& m, const std::string& name, const std::string& bytes) {
  for (MemoryFile& f : m.files)
    if (f.exists && f.name == name) {
      f.bytes = bytes;
      return f;
    }
  for (MemoryFile& f : m.files)
    if (!f.exists) {
      f = {name, bytes, true};
      return f;
    }
  // With all slots taken, the last file is replaced.
  m.files[memory_file_count - 1] = {name, bytes, true};
  return m.files[memory_file_count - 1];
}

// The match is exact in case; the pointer leads into m.files.
const MemoryFile* find_file(const MemoryFs& m, const std::string& name) {
  for (const MemoryFile& f : m.files)
    if (f.exists && f.name == name) return &f;
  return nullptr;
}

}  // namespace fuzzing
