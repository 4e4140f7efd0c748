// The POSIX file operations. Each is one system call (or two), with no retry: short counts and
// errors go back to the callers, which decide them in one place each.
#include "runtime/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace runtime {

// Opens with O_CLOEXEC so a handle never leaks into a child. A directory is refused in every
// mode, reading too: a record or text open of one is access denied, as under DOS. A regular file
// without any write bit stands for the DOS read-only attribute and refuses writing even to root;
// that is why creating cuts the file with ftruncate after these checks instead of O_TRUNC.
static int host_open(const char* path, int mode) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case open_read: flags |= O_RDONLY; break;
    case open_read_write: flags |= O_RDWR; break;
    case open_create: flags |= O_RDWR | O_CREAT; break;
    case open_append: flags |= O_WRONLY; break;
    default: return -EINVAL;
  }
  int fd = ::open(path, flags, 0666);
  if (fd < 0) return -errno;
  struct stat st;
  int refusal = 0;
  if (fstat(fd, &st) != 0) {
    refusal = errno;
  } else if (S_ISDIR(st.st_mode)) {
    refusal = EISDIR;
  } else if (mode != open_read && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) {
    refusal = EACCES;
  } else if (mode == open_create && S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
    refusal = errno;  // devices such as /dev/full have no length to cut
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

static int host_truncate(int handle, int64_t len) {
  return ftruncate(handle, static_cast<off_t>(len)) == 0 ? 0 : -errno;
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
    host_open, host_close, host_read_at, host_write_at, host_size, host_truncate, host_kind, host_list_dir,
};

FileOps file_ops = host_file_ops;

}  // namespace runtime
