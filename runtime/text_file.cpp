#include "runtime/text_file.h"

#include <cstring>

#include "runtime/break_hook.h"
#include "runtime/dos_name.h"
#include "runtime/file_ops.h"
#include "runtime/io_codes.h"
#include "runtime/open_files.h"

namespace runtime {

constexpr uint8_t eof_mark = 26;
constexpr int append_scan_bytes = 128;

void assign(TextFile& f, const char* name) {
  size_t n = std::strlen(name);
  if (n > 255) n = 255;
  std::memcpy(f.name, name, n);
  f.name[n] = '\0';
  f.handle = -1;
  f.mode = text_closed;
  f.at_eof_mark = false;
  f.file_offset = 0;
  f.buffer_pos = 0;
  f.buffer_end = 0;
}

static void fail(long negative_errno, HostOp op) {
  set_io_error(host_error_code(static_cast<int>(-negative_errno), op));
}

// Opens the file as asked; leaves it closed with a pending code on failure.
static bool open_host(TextFile& f, bool creating, int how) {
  if (f.handle >= 0) close(f);
  if (io_pending() != 0) return false;
  if (f.name[0] == '\0') {
    set_io_error(io_not_assigned);
    return false;
  }
  char path[host_path_max];
  int16_t code = resolve_dos_name(f.name, creating, path, sizeof path);
  if (code != 0) {
    set_io_error(code);
    return false;
  }
  int handle = file_ops.open(path, how);
  if (handle < 0) {
    fail(handle, HostOp::open);
    return false;
  }
  note_open(handle);
  f.handle = handle;
  f.at_eof_mark = false;
  f.file_offset = 0;
  f.buffer_pos = 0;
  f.buffer_end = 0;
  return true;
}

// Closes the host handle after a failure while opening, keeping the pending code.
static void drop(TextFile& f, long negative_error, HostOp op) {
  fail(negative_error, op);
  note_closed(f.handle);
  file_ops.close(f.handle);
  f.handle = -1;
}

// Writing starts at the end, or at the first byte 26 among the last 128 bytes, which is cut.
static void position_at_end(TextFile& f) {
  int64_t size = file_ops.size(f.handle);
  if (size < 0) return drop(f, size, HostOp::seek);
  int64_t from = size > append_scan_bytes ? size - append_scan_bytes : 0;
  uint8_t tail[append_scan_bytes];
  long got = file_ops.read_at(f.handle, tail, static_cast<size_t>(size - from), from);
  if (got < 0) return drop(f, got, HostOp::read);
  int64_t end = size;
  for (long i = 0; i < got; ++i) {
    if (tail[i] == eof_mark) {
      end = from + i;
      int r = file_ops.truncate(f.handle, end);
      if (r < 0) return drop(f, r, HostOp::write);
      break;
    }
  }
  f.file_offset = end;
  f.mode = text_output;
}

// A writer first decides where to write (the end, or an empty file), so it holds the file's lock
// from before that decision until close: two runs appending at once both keep their text.
static bool lock_for_writing(TextFile& f) {
  int r = file_ops.lock(f.handle, lock_wait_ms);
  if (r < 0) drop(f, r, HostOp::open);
  return r == 0;
}

void reset(TextFile& f) {
  if (open_host(f, false, open_read)) f.mode = text_input;
}

void rewrite(TextFile& f) {
  if (!open_host(f, true, open_create) || !lock_for_writing(f)) return;
  int r = file_ops.truncate(f.handle, 0);
  if (r < 0) return drop(f, r, HostOp::write);
  f.mode = text_output;
}

void append(TextFile& f) {
  if (open_host(f, false, open_read_write) && lock_for_writing(f)) position_at_end(f);
}

void create_or_append(TextFile& f) {
  if (open_host(f, true, open_create) && lock_for_writing(f)) position_at_end(f);
}

// Refills the buffer. Returns false at the physical end of the file or on failure.
static bool fill(TextFile& f) {
  if (before_text_read != nullptr) before_text_read();
  long got = file_ops.read_at(f.handle, f.buffer, sizeof f.buffer, f.file_offset);
  if (got < 0) {
    fail(got, HostOp::read);
    return false;
  }
  f.file_offset += got;
  f.buffer_pos = 0;
  f.buffer_end = static_cast<uint16_t>(got);
  return got > 0;
}

// The next byte without taking it, or -1 at the end of the text.
static int peek(TextFile& f) {
  if (f.at_eof_mark) return -1;
  if (f.buffer_pos == f.buffer_end && !fill(f)) return -1;
  uint8_t b = f.buffer[f.buffer_pos];
  if (b == eof_mark) {
    f.at_eof_mark = true;
    return -1;
  }
  return b;
}

void read_line(TextFile& f, Text& line) {
  line.length = 0;
  if (io_pending() != 0) return;
  if (f.mode != text_input) {
    set_io_error(f.handle < 0 ? io_not_open : io_not_open_for_input);
    return;
  }
  for (;;) {
    int b = peek(f);
    if (b < 0) return;
    ++f.buffer_pos;
    if (b == 13) {
      if (peek(f) == 10) ++f.buffer_pos;
      return;
    }
    if (b == 10) return;  // a line written on this host
    if (line.length < 255) line.chars[line.length++] = static_cast<uint8_t>(b);
  }
}

void flush(TextFile& f) {
  if (io_pending() != 0) return;
  if (f.mode != text_output) {
    set_io_error(f.handle < 0 ? io_not_open : io_not_open_for_output);
    return;
  }
  if (f.buffer_end == 0) return;
  long put = file_ops.write_at(f.handle, f.buffer, f.buffer_end, f.file_offset);
  if (put < 0) {
    fail(put, HostOp::write);
    return;
  }
  f.file_offset += put;
  if (put < f.buffer_end) {
    set_io_error(io_disk_write_error);
    return;
  }
  f.buffer_end = 0;
}

void write_bytes(TextFile& f, const void* bytes, size_t n) {
  if (io_pending() != 0) return;
  if (f.mode != text_output) {
    set_io_error(io_not_open_for_output);
    return;
  }
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  while (n > 0) {
    if (f.buffer_end == sizeof f.buffer) {
      flush(f);
      if (io_pending() != 0) return;
    }
    size_t room = sizeof f.buffer - f.buffer_end;
    size_t take = n < room ? n : room;
    std::memcpy(f.buffer + f.buffer_end, p, take);
    f.buffer_end = static_cast<uint16_t>(f.buffer_end + take);
    p += take;
    n -= take;
  }
}

void write_text(TextFile& f, const char* text) { write_bytes(f, text, std::strlen(text)); }

void write_line_end(TextFile& f) { write_bytes(f, "\r\n", 2); }

void close(TextFile& f) {
  if (f.handle < 0) {
    set_io_error(io_not_open);
    return;
  }
  if (f.mode == text_output) flush(f);
  int handle = f.handle;
  f.handle = -1;
  f.mode = text_closed;
  note_closed(handle);
  int r = file_ops.close(handle);
  if (r < 0) fail(r, HostOp::close);
}

}  // namespace runtime
