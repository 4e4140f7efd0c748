// The POSIX file operations. Each is one system call (or two), with no retry: short counts and
// errors go back to the callers, which decide them in one place each.
#include "runtime/file_ops.h"
#include "runtime/io_codes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace runtime {

// A 32-bit off_t would cut the lock byte at 2^62 down to byte 0 of the first record, and copies
// of the tools on hosts of different widths would no longer exclude each other. The build asks
// for 64-bit offsets (_FILE_OFFSET_BITS=64) on every host.
static_assert(sizeof(off_t) == 8, "off_t must be 64 bits: build with _FILE_OFFSET_BITS=64");

// The host's errors as the run-time error codes; a test walks this table. An errno that is not
// here has no closer DOS meaning and becomes io_general_failure.
static const struct {
  int host_errno;
  int16_t code;
} host_errors[] = {
    {ENOENT, io_file_not_found},
    {ENOTDIR, io_path_not_found},
    {ENAMETOOLONG, io_path_not_found},
    {ELOOP, io_path_not_found},
    {EMFILE, io_too_many_open_files},
    {ENFILE, io_too_many_open_files},
    {EACCES, io_access_denied},
    {EPERM, io_access_denied},
    {EISDIR, io_access_denied},
    {ETXTBSY, io_access_denied},
    {EBUSY, io_access_denied},
    {EEXIST, io_access_denied},
    {EBADF, io_bad_handle},
    {EROFS, io_write_protected},
    {ENXIO, io_drive_not_ready},
    {ENODEV, io_drive_not_ready},
    {ENOMEDIUM, io_drive_not_ready},
    {EIO, io_hardware_failure},
    {ENOSPC, io_disk_write_error},
    {EDQUOT, io_disk_write_error},
    {EFBIG, io_disk_write_error},
};

int16_t host_error_code(int host_errno, HostOp op) {
  for (const auto& e : host_errors) {
    if (e.host_errno != host_errno) continue;
    // Out of room is a disk write error on a write; elsewhere (creating an entry) it is a refusal.
    if (e.code == io_disk_write_error && op != HostOp::write) return io_access_denied;
    return e.code;
  }
  return io_general_failure;
}

// Refuses what a record or text file cannot be: a directory (access denied, as under DOS), a FIFO
// or a socket (they would block or lose the data), and writing to a regular file without any
// write bit, which stands for the DOS read-only attribute and refuses even root. Returns 0 or an errno.
static int refusal_of(int fd, int mode, bool created) {
  struct stat st;
  if (fstat(fd, &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return EACCES;
  if (!S_ISREG(st.st_mode)) return 0;  // devices such as /dev/null and /dev/full work as they are
  if (created) {
    // A DOS create never sets the read-only attribute: the owner may write whatever the umask.
    if ((st.st_mode & S_IWUSR) == 0 && fchmod(fd, (st.st_mode & 07777) | S_IWUSR) != 0) return errno;
    return 0;
  }
  if (mode != open_read && (st.st_mode & 0222) == 0) return EACCES;
  return 0;
}

// Opens with O_CLOEXEC so a handle never leaks into a child, and with O_NONBLOCK so a FIFO in a
// file's place cannot hold the run before it is looked at; blocking comes back after the checks.
static int host_open(const char* path, int mode) {
  int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  switch (mode) {
    case open_read: flags |= O_RDONLY; break;
    case open_read_write: flags |= O_RDWR; break;
    case open_create: flags |= O_RDWR; break;
    case open_append: flags |= O_WRONLY; break;
    default: return -EINVAL;
  }
  bool created = false;
  int fd = ::open(path, flags);
  // Only a file that is not there is made, with O_EXCL, so the caller knows it made it.
  for (int tries = 0; fd < 0 && errno == ENOENT && mode == open_create && tries < 2; ++tries) {
    fd = ::open(path, flags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      created = true;
    } else if (errno == EEXIST) {
      fd = ::open(path, flags);  // another run made it meanwhile: open that one
    }
  }
  if (fd < 0) {
    // A FIFO without a reader, or a socket, gives ENXIO before it can be looked at.
    int e = errno;
    struct stat st;
    if (e == ENXIO && stat(path, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) return -EACCES;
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

static int host_close(int handle) { return ::close(handle) == 0 ? 0 : -errno; }

static long host_read_at(int handle, void* buffer, size_t n, int64_t offset) {
  ssize_t got = ::pread(handle, buffer, n, static_cast<off_t>(offset));
  if (got >= 0) return static_cast<long>(got);
  // Devices and pipes have no position: read them as a stream.
  if (errno == ESPIPE) {
    got = ::read(handle, buffer, n);
    if (got >= 0) return static_cast<long>(got);
  }
  return -errno;
}

static long host_write_at(int handle, const void* buffer, size_t n, int64_t offset) {
  ssize_t put = ::pwrite(handle, buffer, n, static_cast<off_t>(offset));
  if (put >= 0) return static_cast<long>(put);
  if (errno == ESPIPE) {
    put = ::write(handle, buffer, n);
    if (put >= 0) return static_cast<long>(put);
  }
  return -errno;
}

static int64_t host_size(int handle) {
  struct stat st;
  if (fstat(handle, &st) != 0) return -errno;
  return S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
}

// Devices such as /dev/null and /dev/full have no length to cut: there is nothing to do.
static int host_truncate(int handle, int64_t len) {
  struct stat st;
  if (fstat(handle, &st) != 0) return -errno;
  if (!S_ISREG(st.st_mode)) return 0;
  return ftruncate(handle, static_cast<off_t>(len)) == 0 ? 0 : -errno;
}

static long long monotonic_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Open-file-description locks where the kernel has them: they belong to this handle alone, so
// closing another handle of the same file cannot drop them. Classic record locks otherwise.
static int set_lock(int handle, short type) {
  struct flock fl{};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(lock_offset);
  fl.l_len = static_cast<off_t>(lock_length);
#ifdef F_OFD_SETLK
  if (fcntl(handle, F_OFD_SETLK, &fl) == 0) return 0;
  if (errno != EINVAL) return errno;
#endif
  fl.l_pid = 0;
  return fcntl(handle, F_SETLK, &fl) == 0 ? 0 : errno;
}

// Tries again every few milliseconds rather than blocking, so the wait has its bound.
static int host_lock(int handle, uint32_t wait_ms) {
  long long deadline = monotonic_ms() + wait_ms;
  for (;;) {
    int e = set_lock(handle, F_WRLCK);
    if (e == 0) return 0;
    if (e != EAGAIN && e != EACCES && e != EINTR) return -e;
    if (monotonic_ms() >= deadline) return -EACCES;
    timespec step = {0, 5 * 1000 * 1000};
    nanosleep(&step, nullptr);
  }
}

static int host_unlock(int handle) {
  int e = set_lock(handle, F_UNLCK);
  return e == 0 ? 0 : -e;
}

static int host_kind(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0) return errno == ENOENT || errno == ENOTDIR ? entry_none : -errno;
  if (S_ISREG(st.st_mode)) return entry_file;
  if (S_ISDIR(st.st_mode)) return entry_directory;
  return entry_other;
}

static int host_list_dir(const char* path, void (*each)(void* ctx, const char* name), void* ctx) {
  DIR* d = opendir(path);
  if (d == nullptr) return -errno;
  while (struct dirent* e = readdir(d)) {
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
    each(ctx, n);
  }
  closedir(d);
  return 0;
}

const FileOps host_file_ops = {
    host_open,     host_close,  host_read_at, host_write_at, host_size,
    host_truncate, host_lock, host_unlock,  host_kind,     host_list_dir,
};

FileOps file_ops = host_file_ops;

}  // namespace runtime
