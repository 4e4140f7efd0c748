#include "runtime/io_codes.h"

#include <cerrno>

namespace runtime {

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

static int16_t pending = 0;

int16_t io_result() {
  int16_t code = pending;
  pending = 0;
  return code;
}

int16_t io_pending() { return pending; }

void set_io_error(int16_t code) {
  if (pending == 0) pending = code;
}

void clear_io_error() { pending = 0; }

}  // namespace runtime
