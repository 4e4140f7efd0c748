// The Windows error codes as the run-time error codes, as DOS gave them: the critical errors 19
// to 31 become 150 plus their offset from 19, the sharing and lock violations and an existing
// name a refusal, a full disk a disk write error; any other code below 100 is DOS's own
// numbering (53 network path not found, 65 network access denied, ...) and passes through
// unchanged. A code of 100 or more that is not here has no DOS meaning and becomes
// io_general_failure (31).
#include <windows.h>

#include "runtime/io_codes.h"
#include "runtime/io_codes_host.h"

namespace runtime {

const HostErrorRow host_error_rows[] = {
    {ERROR_FILE_NOT_FOUND, io_file_not_found},          // 2
    {ERROR_PATH_NOT_FOUND, io_path_not_found},          // 3
    {ERROR_TOO_MANY_OPEN_FILES, io_too_many_open_files},  // 4
    {ERROR_ACCESS_DENIED, io_access_denied},            // 5
    {ERROR_INVALID_HANDLE, io_bad_handle},              // 6
    {ERROR_WRITE_PROTECT, io_write_protected},          // 19 -> 150
    {ERROR_BAD_UNIT, 151},                              // 20
    {ERROR_NOT_READY, io_drive_not_ready},              // 21 -> 152
    {ERROR_BAD_COMMAND, 153},                           // 22
    {ERROR_CRC, 154},                                   // 23
    {ERROR_BAD_LENGTH, 155},                            // 24
    {ERROR_SEEK, 156},                                  // 25
    {ERROR_NOT_DOS_DISK, 157},                          // 26
    {ERROR_SECTOR_NOT_FOUND, 158},                      // 27
    {ERROR_OUT_OF_PAPER, 159},                          // 28
    {ERROR_WRITE_FAULT, 160},                           // 29
    {ERROR_READ_FAULT, 161},                            // 30
    {ERROR_GEN_FAILURE, io_hardware_failure},           // 31 -> 162
    {ERROR_SHARING_VIOLATION, io_access_denied},        // 32
    {ERROR_LOCK_VIOLATION, io_access_denied},           // 33
    {ERROR_HANDLE_DISK_FULL, io_disk_write_error},      // 39
    {ERROR_DISK_FULL, io_disk_write_error},             // 112
    {ERROR_FILE_EXISTS, io_access_denied},              // 80
    {ERROR_ALREADY_EXISTS, io_access_denied},           // 183
    {ERROR_INVALID_NAME, io_path_not_found},            // 123
    {ERROR_BAD_PATHNAME, io_path_not_found},            // 161
    {ERROR_FILENAME_EXCED_RANGE, io_path_not_found},    // 206
    {ERROR_DIRECTORY, io_path_not_found},               // 267
    {ERROR_CANT_RESOLVE_FILENAME, io_path_not_found},   // 1921: a loop of links
};
const size_t host_error_row_count = sizeof host_error_rows / sizeof host_error_rows[0];

int16_t unnamed_host_error_code(int host_error) {
  if (host_error > 0 && host_error < 100) return static_cast<int16_t>(host_error);
  return io_general_failure;
}

const int host_exists_errors[] = {ERROR_FILE_EXISTS, ERROR_ALREADY_EXISTS};
const size_t host_exists_error_count = 2;

// No such entry, or a name on the way that is no directory: what the table's kind takes for absent.
// A server or share that is not there is absent too, whichever of its answers the system gives:
// network path not found (53), share not found (67), or, where the system has no network names
// at all (wine without its unc folder), bad device type (66). An open's own code stays as it is.
const int host_absent_errors[] = {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_DIRECTORY, ERROR_INVALID_NAME,
                                  ERROR_BAD_NETPATH,    ERROR_BAD_NET_NAME,   ERROR_BAD_DEV_TYPE};
const size_t host_absent_error_count = sizeof host_absent_errors / sizeof host_absent_errors[0];

// What a file system without a flush answers FlushFileBuffers with, and the table's sync for a
// device (file_ops_windows.cpp).
const int host_unsyncable_errors[] = {ERROR_INVALID_FUNCTION, ERROR_NOT_SUPPORTED};
const size_t host_unsyncable_error_count = sizeof host_unsyncable_errors / sizeof host_unsyncable_errors[0];

const HostWalkErrors host_walk_errors = {ERROR_ACCESS_DENIED, ERROR_CANT_RESOLVE_FILENAME, ERROR_DIRECTORY,
                                          ERROR_PATH_NOT_FOUND};

}  // namespace runtime
