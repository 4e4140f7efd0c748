// The errno values as the run-time error codes. An errno that is not here has no closer DOS
// meaning and becomes io_general_failure (31).
#include <cerrno>

#include "runtime/io_codes.h"
#include "runtime/io_codes_host.h"

namespace runtime {

const HostErrorRow host_error_rows[] = {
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
const size_t host_error_row_count = sizeof host_error_rows / sizeof host_error_rows[0];

int16_t unnamed_host_error_code(int) { return io_general_failure; }

const int host_exists_errors[] = {EEXIST};
const size_t host_exists_error_count = 1;

const int host_absent_errors[] = {ENOENT, ENOTDIR};
const size_t host_absent_error_count = 2;

// EINVAL from a character device or a pipe, ENOTSUP (EOPNOTSUPP, the same number on Linux) from a
// file system that has no sync.
const int host_unsyncable_errors[] = {EINVAL, ENOTSUP, EOPNOTSUPP};
const size_t host_unsyncable_error_count = sizeof host_unsyncable_errors / sizeof host_unsyncable_errors[0];

const HostWalkErrors host_walk_errors = {EACCES, ELOOP, ENOTDIR, ENOENT};

}  // namespace runtime
