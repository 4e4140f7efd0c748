// The pending I/O code of the run, and the one mapping of host errors to I/O codes.
#include "runtime/io_codes.h"

#include "runtime/io_codes_host.h"

namespace runtime {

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

// A write stores data; so does a cut of a file's length (HostOp::write too), a sync, which puts
// on the disk what the writes left in memory, and a close, where a network file system reports
// the writes it delayed.
static bool stores_data(HostOp op) { return op == HostOp::write || op == HostOp::sync || op == HostOp::close; }

int16_t host_error_code(int host_error, HostOp op) {
  for (size_t i = 0; i < host_error_row_count; ++i) {
    if (host_error_rows[i].host_error != host_error) continue;
    int16_t code = host_error_rows[i].code;
    // Out of room is a disk write error where data is stored; elsewhere (creating an entry) it
    // is a refusal.
    if (code == io_disk_write_error && !stores_data(op)) return io_access_denied;
    return code;
  }
  return unnamed_host_error_code(host_error);
}

bool host_error_is_exists(int host_error) {
  for (size_t i = 0; i < host_exists_error_count; ++i)
    if (host_exists_errors[i] == host_error) return true;
  return false;
}

bool host_error_is_absent(int host_error) {
  for (size_t i = 0; i < host_absent_error_count; ++i)
    if (host_absent_errors[i] == host_error) return true;
  return false;
}

bool host_error_is_loop(int host_error) { return host_error == host_walk_errors.loop; }

bool host_error_is_unsyncable(int host_error) {
  for (size_t i = 0; i < host_unsyncable_error_count; ++i)
    if (host_unsyncable_errors[i] == host_error) return true;
  return false;
}

}  // namespace runtime
