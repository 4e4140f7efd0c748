// The run-time error codes of file operations, in one enum.
#pragma once
#include <cstdint>

namespace runtime {

enum IoCode : int16_t {
  io_ok = 0,
  io_file_not_found = 2,
  io_path_not_found = 3,
  io_too_many_open_files = 4,
  io_access_denied = 5,
  io_bad_handle = 6,
  io_general_failure = 31,  // a host error with no closer DOS meaning
  io_read_past_eof = 100,
  io_disk_write_error = 101,
  io_not_assigned = 102,
  io_not_open = 103,
  io_not_open_for_input = 104,
  io_not_open_for_output = 105,
  io_write_protected = 150,
  io_drive_not_ready = 152,
  io_hardware_failure = 162,
};

// Which kind of operation a host error came from. Only whether it stores data changes the
// code: a full disk is 101 on a write (and on a cut of the file's length), on a sync, which
// stores what the writes left in memory, and on a close, where NFS reports delayed write errors;
// a refusal (5) elsewhere.
enum class HostOp { open, read, write, size, lock, close, sync };

// Maps a host error (an errno on POSIX, a Windows error code on Windows) to its I/O error code,
// through the host's table of data (io_codes_posix.cpp, io_codes_windows.cpp).
int16_t host_error_code(int host_error, HostOp op);
// Whether a host error says a file of that name exists already: a create that another run beat.
bool host_error_is_exists(int host_error);
// Whether a host error of a lookup says there is no such entry: "no such entry" and "not a
// directory" only, and where the host has shares, a server or share that is not there. Any other
// (a refusal, an I/O error) says nothing about the name's absence.
bool host_error_is_absent(int host_error);
// Whether a host error says a walk met a loop of links (or followed more links than it allows).
bool host_error_is_loop(int host_error);
// Whether a host error of a sync says the file (or directory) cannot be synced at all: a device
// such as the null device, or a file system without sync. Such a sync is no error.
bool host_error_is_unsyncable(int host_error);

// The pending I/O error code of the run: set by a failing operation, 0 when nothing is pending.
int16_t io_result();          // fetches and clears it
int16_t io_pending();         // reads it without clearing
void set_io_error(int16_t code);  // keeps the first code while one is pending
void clear_io_error();

}  // namespace runtime
