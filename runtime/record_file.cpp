#include "runtime/record_file.h"

#include <cstring>

#include "runtime/dos_name.h"
#include "runtime/file_ops.h"
#include "runtime/io_codes.h"
#include "runtime/open_files.h"

namespace runtime {

void assign(RecordFile& f, const char* name) {
  size_t n = std::strlen(name);
  if (n > 255) n = 255;
  std::memcpy(f.name, name, n);
  f.name[n] = '\0';
  f.handle = -1;
  f.record_size = 0;
  f.position = 0;
}

static void fail(int negative_errno, HostOp op) { set_io_error(host_error_code(-negative_errno, op)); }

static void open_as(RecordFile& f, int32_t record_size, bool creating) {
  if (f.handle >= 0) close(f);
  if (io_pending() != 0) return;
  if (f.name[0] == '\0') {
    set_io_error(io_not_assigned);
    return;
  }
  char path[host_path_max];
  int16_t code = resolve_dos_name(f.name, creating, path, sizeof path);
  if (code != 0) {
    set_io_error(code);
    return;
  }
  int handle = file_ops.open(path, creating ? open_create : open_read_write);
  if (handle < 0) {
    fail(handle, HostOp::open);
    return;
  }
  if (creating) {
    int r = file_ops.lock(handle, lock_wait_ms);
    if (r == 0) r = file_ops.truncate(handle, 0);
    if (r < 0) {
      file_ops.close(handle);
      fail(r, HostOp::open);
      return;
    }
  }
  note_open(handle);
  f.handle = handle;
  f.record_size = record_size;
  f.position = 0;
}

void reset(RecordFile& f, int32_t record_size) { open_as(f, record_size, false); }
void rewrite(RecordFile& f, int32_t record_size) { open_as(f, record_size, true); }

static bool usable(const RecordFile& f) {
  if (f.handle >= 0) return true;
  set_io_error(io_not_open);
  return false;
}

static int64_t byte_offset(const RecordFile& f) {
  return static_cast<int64_t>(f.position) * f.record_size;
}

void read_record(RecordFile& f, void* buffer) {
  if (!usable(f)) return;
  long got = file_ops.read_at(f.handle, buffer, static_cast<size_t>(f.record_size), byte_offset(f));
  if (got < 0) {
    fail(static_cast<int>(got), HostOp::read);
    return;
  }
  // A short read is decided here only: fewer bytes than a record is a read past the end.
  if (got < f.record_size) {
    set_io_error(io_read_past_eof);
    return;
  }
  ++f.position;
}

void write_record(RecordFile& f, const void* buffer) {
  if (!usable(f)) return;
  long put = file_ops.write_at(f.handle, buffer, static_cast<size_t>(f.record_size), byte_offset(f));
  if (put < 0) {
    fail(static_cast<int>(put), HostOp::write);
    return;
  }
  // A short write is decided here only: the disk took fewer bytes, as when it is full.
  if (put < f.record_size) {
    set_io_error(io_disk_write_error);
    return;
  }
  ++f.position;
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
  int r = file_ops.lock(f.handle, lock_wait_ms);
  if (r < 0) fail(r, HostOp::other);
}

void unlock(RecordFile& f) {
  if (!usable(f)) return;
  int r = file_ops.unlock(f.handle);
  if (r < 0) fail(r, HostOp::other);
}

int64_t byte_size(RecordFile& f) {
  if (!usable(f)) return 0;
  int64_t bytes = file_ops.size(f.handle);
  if (bytes < 0) {
    fail(static_cast<int>(bytes), HostOp::seek);
    return 0;
  }
  return bytes;
}

void cut_back(RecordFile& f, int64_t bytes) {
  if (f.handle >= 0) file_ops.truncate(f.handle, bytes);
}

int32_t record_count(RecordFile& f) {
  if (!usable(f)) return 0;
  int64_t count = byte_size(f) / f.record_size;
  return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

void close(RecordFile& f) {
  if (!usable(f)) return;
  int handle = f.handle;
  f.handle = -1;
  note_closed(handle);
  int r = file_ops.close(handle);
  if (r < 0) fail(r, HostOp::close);
}

}  // namespace runtime
