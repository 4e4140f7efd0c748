// The POSIX file operations. Each entry makes its system call, with what it needs to report the
// result truly (a look at what was opened), and no wait or retry: short counts and errors go back
// to the callers, which decide them in one place each.
#include "runtime/file_ops.h"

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

// The kernel's own rule (fs.protected_symlinks) trusts the owner of a sticky directory; a BBS tree
// is owned by exactly the user who must not lead root out of it. So a link is trusted only when
// it is this run's user's or root's.
static bool trusted_owner(uid_t owner) { return owner == 0 || owner == geteuid(); }

// The link that is a path's last component, held open by itself (O_PATH), so that its owner and
// its target are that one link's: a link's text never changes, and a link put in its place
// meanwhile is not this one. Returns the descriptor, or -errno; -EINVAL when it is no link.
static int open_link(const char* path, struct stat* st) {
  int fd = ::open(path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -errno;
  int e = fstatat(fd, "", st, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0 ? errno : S_ISLNK(st->st_mode) ? 0 : EINVAL;
  if (e == 0) return fd;
  ::close(fd);
  return -e;
}

// The target of the link held by fd, as the next path to open: as it is when absolute, else
// beside the link (in path's directory). Returns 0 or an errno.
static int next_in_chain(int fd, const char* path, char (&next)[link_target_max * 2]) {
  char target[link_target_max];
  ssize_t n = readlinkat(fd, "", target, sizeof target - 1);
  if (n < 0) return errno;
  if (static_cast<size_t>(n) >= sizeof target - 1) return ENAMETOOLONG;
  target[n] = '\0';
  const char* slash = std::strrchr(path, '/');
  int dir_length = target[0] == '/' || slash == nullptr ? 0 : static_cast<int>(slash - path + 1);
  int w = std::snprintf(next, sizeof next, "%.*s%s", dir_length, path, target);
  return w < 0 || static_cast<size_t>(w) >= sizeof next ? ENAMETOOLONG : 0;
}

// Opens with O_CLOEXEC so a handle never leaks into a child, and with O_NONBLOCK so a FIFO in a
// file's place cannot hold the run before it is looked at; blocking comes back after the checks.
// The last component is opened with O_NOFOLLOW: a link there is held by itself, judged, and its
// target opened the same way in turn, so each link of a chain is the one judged (the kernel
// follows the directories on the way, as it always has). A lease that the open starts to break
// gives EWOULDBLOCK at once (O_NONBLOCK): busy, not refused. Creating makes only a file that is
// not there, with O_EXCL, and never through a link, so the call knows it made it; EEXIST when
// another run made it between the two calls (the caller decides whether to retry).
static int host_open(const char* path, int mode) {
  int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;
  switch (mode) {
    case open_read: flags |= O_RDONLY; break;
    case open_read_write: flags |= O_RDWR; break;
    case open_create: flags |= O_RDWR; break;
    default: return -EINVAL;
  }
  char chain[2][link_target_max * 2];
  const char* at = path;
  bool created = false;
  int fd = -1;
  for (int links = 0;; ++links) {
    fd = ::open(at, flags);
    if (fd < 0 && errno == ENOENT && mode == open_create && links == 0) {
      fd = ::open(at, flags | O_CREAT | O_EXCL, 0666);
      created = fd >= 0;
    }
    if (fd >= 0 || errno != ELOOP) break;
    // ELOOP under O_NOFOLLOW: the last component is a link (or the way holds a loop).
    if (links == 40) return -ELOOP;
    struct stat st;
    int link = open_link(at, &st);
    if (link < 0) return link == -EINVAL ? -ELOOP : link;
    int e = trusted_owner(st.st_uid) ? next_in_chain(link, at, chain[links % 2]) : EACCES;
    ::close(link);
    if (e != 0) return -e;
    at = chain[links % 2];
  }
  if (fd < 0) {
    int e = errno;
    if (e == EWOULDBLOCK || e == EAGAIN) return open_busy;
    // A FIFO without a reader, or a socket, gives ENXIO before it can be looked at.
    struct stat st;
    if (e == ENXIO && lstat(at, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) return -EACCES;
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

// fsync(2) of the directory itself, opened for it alone: a new entry is in the directory's data.
static int host_sync_dir(const char* path) {
  int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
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

// stat(2); a missing entry, or a file on the way, is entry_none.
static int host_kind(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0) return errno == ENOENT || errno == ENOTDIR ? entry_none : -errno;
  if (S_ISREG(st.st_mode)) return entry_file;
  if (S_ISDIR(st.st_mode)) return entry_directory;
  return entry_other;
}

// opendir(3) and readdir(3), without "." and "..". readdir gives null at the end and on an error
// alike; errno tells them apart, and a listing cut short by an error is that error, not a
// shorter list.
static int host_list_dir(const char* path, void (*each)(void* ctx, const char* name), void* ctx) {
  DIR* d = opendir(path);
  if (d == nullptr) return -errno;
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
static int host_may_create(const char* directory) {
  return faccessat(AT_FDCWD, directory, W_OK | X_OK, AT_EACCESS) == 0 ? 0 : -errno;
}

// The link held by itself, as the open judges it; its owner named by the user database.
static int host_read_link(const char* path, LinkInfo* info) {
  struct stat st;
  int fd = open_link(path, &st);
  if (fd == -EINVAL) return 0;
  if (fd < 0) return fd;
  char next[link_target_max * 2];
  int e = next_in_chain(fd, "", next);
  ::close(fd);
  if (e != 0) return -e;
  std::snprintf(info->target, sizeof info->target, "%.*s", static_cast<int>(sizeof info->target - 1), next);
  info->trusted = trusted_owner(st.st_uid);
  struct passwd pw;
  struct passwd* found = nullptr;
  char buffer[1024];
  if (getpwuid_r(st.st_uid, &pw, buffer, sizeof buffer, &found) == 0 && found != nullptr)
    std::snprintf(info->owner, sizeof info->owner, "uid %u (%.40s)", static_cast<unsigned>(st.st_uid), pw.pw_name);
  else
    std::snprintf(info->owner, sizeof info->owner, "uid %u", static_cast<unsigned>(st.st_uid));
  return 1;
}

const FileOps host_file_ops = {.open = host_open, .close = host_close, .read_at = host_read_at,
                               .write_at = host_write_at, .size = host_size, .truncate = host_truncate,
                               .sync = host_sync, .sync_dir = host_sync_dir, .try_lock = host_try_lock,
                               .unlock = host_unlock, .kind = host_kind, .list_dir = host_list_dir,
                               .lock_held = host_lock_held, .may_create = host_may_create,
                               .read_link = host_read_link};

FileOps file_ops = host_file_ops;

}  // namespace runtime
