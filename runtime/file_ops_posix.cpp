// The POSIX file operations. Each entry makes its system call, with what it needs to report the
// result truly (a look at what was opened), and no wait or retry: short counts and errors go back
// to the callers, which decide them in one place each.
#include "runtime/file_ops.h"
#include "runtime/file_ops_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace runtime {

// A 32-bit off_t would cut the lock byte at 2^62 down to byte 0 of the first record, and copies
// of the tools on hosts of different widths would no longer exclude each other. The build asks
// for 64-bit offsets (_FILE_OFFSET_BITS=64) on every host.
static_assert(sizeof(off_t) == 8, "off_t must be 64 bits: build with _FILE_OFFSET_BITS=64");

// Refuses what a record or text file cannot be: a directory (access denied, as under DOS), a FIFO
// or a socket (they would block or lose the data), anything written that is neither a regular
// file nor a character device (a block device would have its first bytes overwritten), and
// writing to a regular file without any write bit, which stands for the DOS read-only attribute
// and refuses even root. Returns 0 or an errno.
static int refusal_of(int fd, int mode, bool created) {
  struct stat st;
  if (fstat(fd, &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return EACCES;
  if (!S_ISREG(st.st_mode)) {
    // Character devices such as /dev/null and /dev/full work as they are.
    return mode == open_read || S_ISCHR(st.st_mode) ? 0 : EACCES;
  }
  if (created) {
    // A DOS create never sets the read-only attribute: the owner may write whatever the umask.
    if ((st.st_mode & S_IWUSR) == 0 && fchmod(fd, (st.st_mode & 07777) | S_IWUSR) != 0) return errno;
    return 0;
  }
  if (mode != open_read && (st.st_mode & 0222) == 0) return EACCES;
  return 0;
}

// The descriptor a held directory stands for.
static int dir_fd(int at) { return at == at_current ? AT_FDCWD : at; }

void name_user(uid_t uid, char* out, size_t n) {
  struct passwd pw;
  struct passwd* found = nullptr;
  char buffer[1024];
  if (getpwuid_r(uid, &pw, buffer, sizeof buffer, &found) == 0 && found != nullptr)
    std::snprintf(out, n, "uid %u (%.40s)", static_cast<unsigned>(uid), pw.pw_name);
  else
    std::snprintf(out, n, "uid %u", static_cast<unsigned>(uid));
}

// The target and the owner of the link held by fd (O_PATH), so both are that one link's: a link's
// text never changes, and a link put in its place meanwhile is not this one. The owner is told
// by number; whose links are followed is decided above the table. Returns 0 or an errno.
static int link_of(int fd, const struct stat& st, LinkInfo* info) {
  ssize_t n = readlinkat(fd, "", info->target, sizeof info->target - 1);
  if (n < 0) return errno;
  if (static_cast<size_t>(n) >= sizeof info->target - 1) return ENAMETOOLONG;
  info->target[n] = '\0';
  info->owner_kind = owner_numbered;
  info->owner_uid = static_cast<uint32_t>(st.st_uid);
  name_user(st.st_uid, info->owner, sizeof info->owner);
  return 0;
}

// Opens with O_CLOEXEC so a handle never leaks into a child, and with O_NONBLOCK so a FIFO in a
// file's place cannot hold the run before it is looked at; blocking comes back after the checks.
// O_NOFOLLOW: a link is never opened through; ELOOP says the name is one (open_link), and the
// walk above decides on it. A lease that the open starts to break gives EWOULDBLOCK at once
// (O_NONBLOCK): busy, not refused. Creating makes only a file that is not there, with O_EXCL, so
// the call knows it made it; EEXIST when another run made it between the two calls (the caller
// decides whether to retry).
static int host_open(int at, const char* name, int mode) {
  int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;
  switch (mode) {
    case open_read: flags |= O_RDONLY; break;
    case open_read_write: flags |= O_RDWR; break;
    case open_create: flags |= O_RDWR; break;
    default: return -EINVAL;
  }
  int dir = dir_fd(at);
  bool created = false;
  int fd = ::openat(dir, name, flags);
  if (fd < 0 && errno == ENOENT && mode == open_create) {
    fd = ::openat(dir, name, flags | O_CREAT | O_EXCL, 0666);
    created = fd >= 0;
  }
  if (fd < 0) {
    int e = errno;
    if (e == EWOULDBLOCK || e == EAGAIN) return open_busy;
    struct stat st;
    // ELOOP under O_NOFOLLOW: the name is a link (or names a loop the kernel saw).
    if (e == ELOOP && fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) return open_link;
    // A FIFO without a reader, or a socket, gives ENXIO before it can be looked at.
    if (e == ENXIO && fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)))
      return -EACCES;
    return -e;
  }
  int refusal = refusal_of(fd, mode, created);
  if (refusal == 0) {
    int fl = fcntl(fd, F_GETFL);
    if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) refusal = errno;
  }
  if (refusal != 0) {
    ::close(fd);
    return -refusal;
  }
  return fd;
}

// close(2); the descriptor is gone whatever it reports.
static int host_close(int handle) { return ::close(handle) == 0 ? 0 : -errno; }

// pread(2); devices and pipes have no position and are read as a stream.
static long host_read_at(int handle, void* buffer, size_t n, int64_t offset) {
  ssize_t got = ::pread(handle, buffer, n, static_cast<off_t>(offset));
  if (got >= 0) return static_cast<long>(got);
  if (errno == ESPIPE) {
    got = ::read(handle, buffer, n);
    if (got >= 0) return static_cast<long>(got);
  }
  return -errno;
}

// pwrite(2); devices and pipes have no position and are written as a stream.
static long host_write_at(int handle, const void* buffer, size_t n, int64_t offset) {
  ssize_t put = ::pwrite(handle, buffer, n, static_cast<off_t>(offset));
  if (put >= 0) return static_cast<long>(put);
  if (errno == ESPIPE) {
    put = ::write(handle, buffer, n);
    if (put >= 0) return static_cast<long>(put);
  }
  return -errno;
}

// fstat(2); what is no regular file (a device) has no length: 0.
static int64_t host_size(int handle) {
  struct stat st;
  if (fstat(handle, &st) != 0) return -errno;
  return S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
}

// ftruncate(2); devices such as /dev/null and /dev/full have no length to cut: nothing to do.
static int host_truncate(int handle, int64_t len) {
  struct stat st;
  if (fstat(handle, &st) != 0) return -errno;
  if (!S_ISREG(st.st_mode)) return 0;
  return ftruncate(handle, static_cast<off_t>(len)) == 0 ? 0 : -errno;
}

// fdatasync(2). It writes the data and the metadata that reading them back needs, the length
// among them (POSIX's synchronized I/O data integrity; Linux does so on every file system), so
// a file that grew or was cut needs no full fsync: only the times are left behind. A device or
// a pipe gives EINVAL, a file system without sync EINVAL or ENOTSUP.
static int host_sync(int handle) { return ::fdatasync(handle) == 0 ? 0 : -errno; }

// fsync(2) of the directory itself, opened for it alone (an O_PATH hold refuses fsync): a new
// entry is in the directory's data.
static int host_sync_dir(int at) {
  int fd = ::openat(dir_fd(at), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -errno;
  int r = ::fsync(fd) == 0 ? 0 : -errno;
  ::close(fd);
  return r;
}

// The lock byte as fcntl takes it, for a lock of type.
static struct flock lock_byte(short type) {
  struct flock fl{};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(lock_offset);
  fl.l_len = static_cast<off_t>(lock_length);
  return fl;
}

// Open-file-description locks where the kernel has them: they belong to this handle alone, so
// closing another handle of the same file cannot drop them. Classic record locks otherwise.
static int set_lock(int handle, short type) {
  struct flock fl = lock_byte(type);
#ifdef F_OFD_SETLK
  if (fcntl(handle, F_OFD_SETLK, &fl) == 0) return 0;
  if (errno != EINVAL) return errno;
#endif
  fl.l_pid = 0;
  return fcntl(handle, F_SETLK, &fl) == 0 ? 0 : errno;
}

// F_SETLK never blocks: a lock another handle holds is EAGAIN or EACCES, and a signal meanwhile
// EINTR, all of which say "not now".
static int host_try_lock(int handle) {
  int e = set_lock(handle, F_WRLCK);
  if (e == 0) return 0;
  return e == EAGAIN || e == EACCES || e == EINTR ? lock_busy : -e;
}

// F_UNLCK on the lock byte; a lock not held is no error.
static int host_unlock(int handle) {
  int e = set_lock(handle, F_UNLCK);
  return e == 0 ? 0 : -e;
}

// fstatat(2) without following; a missing entry, or a file on the way, is entry_none.
static int host_kind(int at, const char* name) {
  struct stat st;
  if (fstatat(dir_fd(at), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT || errno == ENOTDIR ? entry_none : -errno;
  if (S_ISREG(st.st_mode)) return entry_file;
  if (S_ISDIR(st.st_mode)) return entry_directory;
  if (S_ISLNK(st.st_mode)) return entry_link;
  return entry_other;
}

// fdopendir(3) and readdir(3), without "." and "..", of the directory opened for reading (an
// O_PATH hold refuses getdents). readdir gives null at the end and on an error alike; errno tells
// them apart, and a listing cut short by an error is that error, not a shorter list.
static int host_list_dir(int at, void (*each)(void* ctx, const char* name), void* ctx) {
  int fd = ::openat(dir_fd(at), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -errno;
  DIR* d = fdopendir(fd);
  if (d == nullptr) {
    int e = errno;
    ::close(fd);
    return -e;
  }
  for (;;) {
    errno = 0;
    struct dirent* e = readdir(d);
    if (e == nullptr) break;
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
    each(ctx, n);
  }
  int e = errno;
  closedir(d);
  return e == 0 ? 0 : -e;
}

// F_OFD_GETLK answers for every other open file, this process's too; F_GETLK only for others.
static int host_lock_held(int handle) {
  struct flock fl = lock_byte(F_WRLCK);
#ifdef F_OFD_GETLK
  if (fcntl(handle, F_OFD_GETLK, &fl) == 0) return fl.l_type == F_UNLCK ? 0 : 1;
  if (errno != EINVAL) return -errno;
  fl = lock_byte(F_WRLCK);
#endif
  if (fcntl(handle, F_GETLK, &fl) != 0) return -errno;
  return fl.l_type == F_UNLCK ? 0 : 1;
}

// The effective ids decide, as they do for the open that would make the file; root passes
// where the kernel lets root create, and a read-only file system refuses everyone.
static int host_may_create(int at) {
  return faccessat(dir_fd(at), ".", W_OK | X_OK, AT_EACCESS) == 0 ? 0 : -errno;
}

// The link that is a path's last component, held by itself, as check's notes show it.
static int host_read_link(const char* path, LinkInfo* info) {
  int fd = ::open(path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -errno;
  struct stat st;
  int e = fstatat(fd, "", &st, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0 ? errno : S_ISLNK(st.st_mode) ? 0 : -1;
  if (e == 0) e = link_of(fd, st, info);
  ::close(fd);
  if (e == -1) return 0;
  return e != 0 ? -e : 1;
}

// O_PATH with O_NOFOLLOW holds the entry itself, whatever it is (a link too), opening nothing:
// no lease is broken, no device is touched, and a directory needs only the right to search the
// one that holds it. What the entry is comes from the held descriptor, so it is this entry's.
static int host_hold(int at, const char* name, EntryInfo* info) {
  int fd = ::openat(dir_fd(at), name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -errno;
  struct stat st;
  int e = fstatat(fd, "", &st, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0 ? errno : 0;
  if (e == 0) {
    info->device = static_cast<uint64_t>(st.st_dev);
    info->inode = static_cast<uint64_t>(st.st_ino);
    info->kind = S_ISREG(st.st_mode) ? entry_file : S_ISDIR(st.st_mode) ? entry_directory
                 : S_ISLNK(st.st_mode) ? entry_link : entry_other;
    if (info->kind == entry_link) e = link_of(fd, st, &info->link);
  }
  if (e == 0) return fd;
  ::close(fd);
  return -e;
}

// fstat(2)'s count of names.
static int host_names(int handle) {
  struct stat st;
  if (fstat(handle, &st) != 0) return -errno;
  return st.st_nlink > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(st.st_nlink);
}

const FileOps host_file_ops = {.open = host_open, .close = host_close, .read_at = host_read_at,
                               .write_at = host_write_at, .size = host_size, .truncate = host_truncate,
                               .sync = host_sync, .sync_dir = host_sync_dir, .try_lock = host_try_lock,
                               .unlock = host_unlock, .kind = host_kind, .list_dir = host_list_dir,
                               .lock_held = host_lock_held, .may_create = host_may_create,
                               .read_link = host_read_link, .hold = host_hold, .names = host_names};

FileOps file_ops = host_file_ops;

}  // namespace runtime
