/*
 * Turns record numbers into byte offsets and moves whole records through file_ops, leaving
 * failures in the pending I/O code. assign has to come first, since the later calls judge a file
 * by its handle, -1 when closed. The three opens share open_as, reads and writes start from
 * position, and unsynced tells close of a cut or a write, so that it syncs before giving up the
 * handle.
 */
#include "runtime/record_file.h"

#include "runtime/file_access.h"
#include "runtime/file_ops.h"
#include "runtime/io_codes.h"
#include "runtime/lock_wait.h"

namespace runtime {

void assign(RecordFile& f, const char* name) {
  assign_name(f.name, name);
  f.directory = nullptr;
  f.directory_held = -1;
  f.directory_links = 0;
  f.handle = -1;
  f.record_size = 0;
  f.position = 0;
  f.unsynced = false;
  clear_account(f.account);
}

// assign comes first because it resets the directory fields that are set after it. The directory
// pointer is stored, not its text.
void assign_in(RecordFile& f, const char* host_directory, int held, int links, const char* name) {
  assign(f, name);
  f.directory = host_directory;
  f.directory_held = held;
  f.directory_links = links;
}

// The one open of a record file, at record 0, after closing it when open. Creating takes the
// lock before the cut, so a run changing the file meanwhile finishes first.
static void open_as(RecordFile& f, int32_t record_size, int mode) {
  // This close can fail in its sync and leave a code pending; the test after it then gives up the
  // open, with f left closed.
  if (f.handle >= 0) close(f);
  if (io_pending() != 0) return;
  bool creating = mode == open_create;
  int handle = open_named(f.name, mode, creating, deadline_after(lock_wait_ms), f.account, f.directory,
                          f.directory_held, f.directory_links);
  if (handle < 0 || (creating && !cut_whole(handle))) return;
  f.handle = handle;
  f.record_size = record_size;
  f.position = 0;
  f.unsynced = creating;  // the cut changed the file
}

void reset(RecordFile& f, int32_t record_size) { open_as(f, record_size, open_read_write); }

void reset_read_only(RecordFile& f, int32_t record_size) { open_as(f, record_size, open_read); }

void rewrite(RecordFile& f, int32_t record_size) { open_as(f, record_size, open_create); }

static bool usable(const RecordFile& f) {
  if (f.handle >= 0) return true;
  set_io_error(io_not_open);
  return false;
}

static int64_t byte_offset(const RecordFile& f) {
  // Widened before the multiplication: record 50000000 of 100 bytes lies at 5000000000, past 32
  // bits.
  return static_cast<int64_t>(f.position) * f.record_size;
}

void read_records(RecordFile& f, void* buffer, int32_t count) {
  if (!usable(f)) return;
  long want = static_cast<long>(count) * f.record_size;
  long got = file_ops.read_at(f.handle, buffer, static_cast<size_t>(want), byte_offset(f));
  if (got < 0) {
    fail_host(got, HostOp::read);
    return;
  }
  // A short read is decided here only: fewer bytes than asked is a read past the end.
  if (got < want) {
    set_io_error(io_read_past_eof);
    return;
  }
  f.position += count;
}

void read_record(RecordFile& f, void* buffer) { read_records(f, buffer, 1); }

// Returns false when the write failed (the pending code set).
static bool write_one(RecordFile& f, const void* buffer) {
  if (!usable(f)) return false;
  size_t n = static_cast<size_t>(f.record_size);
  // Marked before the write, so that close also syncs a file whose write stopped partway; position
  // then stays on that record.
  f.unsynced = true;
  if (write_stored(f.handle, buffer, n, byte_offset(f)) < n) return false;
  ++f.position;
  return true;
}

void write_record(RecordFile& f, const void* buffer) { write_one(f, buffer); }

void write_record_synced(RecordFile& f, const void* buffer) {
  // After a failed sync the mark stays, and close tries again.
  if (write_one(f, buffer) && sync_handle(f.handle)) f.unsynced = false;
}

void seek(RecordFile& f, int32_t index) {
  if (!usable(f)) return;
  if (index < 0) {
    set_io_error(io_read_past_eof);
    return;
  }
  f.position = index;
}

void lock(RecordFile& f) {
  if (!usable(f)) return;
  int16_t code = lock_with_wait(f.handle);
  if (code != 0) set_io_error(code);
}

void unlock(RecordFile& f) {
  if (!usable(f)) return;
  int r = file_ops.unlock(f.handle);
  if (r < 0) fail_host(r, HostOp::lock);
}

int64_t byte_size(RecordFile& f) {
  if (!usable(f)) return 0;
  int64_t bytes = file_ops.size(f.handle);
  if (bytes < 0) {
    fail_host(bytes, HostOp::size);
    return 0;
  }
  return bytes;
}

void cut_back(RecordFile& f, int64_t bytes) {
  // Tests the handle itself, because usable would set a code and the pending one has to stay.
  if (f.handle < 0) return;
  f.unsynced = true;
  file_ops.truncate(f.handle, bytes);
}

int32_t record_count(RecordFile& f) {
  if (!usable(f)) return 0;
  // Rounds down: 250 bytes of 100-byte records count as 2. A failed byte_size gives 0 here;
  // record_size must not be 0.
  int64_t count = byte_size(f) / f.record_size;
  return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

void close(RecordFile& f) {
  if (!usable(f)) return;
  int handle = f.handle;
  bool written = f.unsynced;
  // Cleared before the sync and the close, so f is closed even when either fails.
  f.handle = -1;
  f.unsynced = false;
  if (written) sync_handle(handle);
  close_handle(handle);
}

}  // namespace runtime
