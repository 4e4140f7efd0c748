#include "runtime/text_file.h"

#include <cstring>

#include "runtime/break_hook.h"
#include "runtime/file_access.h"
#include "runtime/file_ops.h"
#include "runtime/io_codes.h"

namespace runtime {

constexpr uint8_t eof_mark = 26;
constexpr int append_scan_bytes = 128;

void assign(TextFile& f, const char* name) {
  assign_name(f.name, name);
  f.handle = -1;
  f.mode = text_closed;
  f.at_eof_mark = false;
  f.at_bound = false;
  f.file_offset = 0;
  f.buffer_pos = 0;
  f.buffer_end = 0;
  clear_account(f.account);
}

// Opens the file as asked, closing it first when open. A writer first decides where to write
// (the end, or an empty file), so it holds the file's lock from before that decision until
// close: two runs appending at once both keep their text. Returns false, with the file closed
// and a pending code, on failure.
static bool open_text(TextFile& f, int mode, bool writing, Deadline lock_by) {
  if (f.handle >= 0) close(f);
  if (io_pending() != 0) return false;
  int handle = open_named(f.name, mode, writing, lock_by, f.account);
  if (handle < 0) return false;
  f.handle = handle;
  f.at_eof_mark = false;
  f.at_bound = false;
  f.file_offset = 0;
  f.buffer_pos = 0;
  f.buffer_end = 0;
  return true;
}

// Closes the file after a failure while opening, keeping the pending code.
static void drop_text(TextFile& f, long negative_error, HostOp op) {
  fail_host(negative_error, op);
  drop(f.handle);
  f.handle = -1;
}

// Writing starts at the end, or at the first byte 26 among the last 128 bytes, which is cut.
static void position_at_end(TextFile& f) {
  int64_t size = file_ops.size(f.handle);
  if (size < 0) return drop_text(f, size, HostOp::size);
  int64_t from = size > append_scan_bytes ? size - append_scan_bytes : 0;
  uint8_t tail[append_scan_bytes];
  long got = file_ops.read_at(f.handle, tail, static_cast<size_t>(size - from), from);
  if (got < 0) return drop_text(f, got, HostOp::read);
  int64_t end = size;
  for (long i = 0; i < got; ++i) {
    if (tail[i] == eof_mark) {
      end = from + i;
      int r = file_ops.truncate(f.handle, end);
      if (r < 0) return drop_text(f, r, HostOp::write);
      break;
    }
  }
  f.file_offset = end;
  f.mode = text_output;
}

void reset(TextFile& f) {
  if (open_text(f, open_read, false, Deadline{0})) f.mode = text_input;  // no lock, no wait
}

void append(TextFile& f, Deadline lock_by) {
  if (open_text(f, open_read_write, true, lock_by)) position_at_end(f);
}

void create_or_append(TextFile& f, Deadline lock_by) {
  if (open_text(f, open_create, true, lock_by)) position_at_end(f);
}

// Refills the buffer. Returns false at the physical end of the file or on failure.
static bool fill(TextFile& f) {
  if (before_text_read != nullptr) before_text_read();
  long got = file_ops.read_at(f.handle, f.buffer, sizeof f.buffer, f.file_offset);
  if (got < 0) {
    fail_host(got, HostOp::read);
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
  for (int32_t taken = 0;; ++taken) {
    int b = peek(f);
    if (b < 0) return;
    if (taken == line_bound && b != 13 && b != 10) {
      f.at_eof_mark = true;
      f.at_bound = true;
      return;
    }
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
  size_t put = write_stored(f.handle, f.buffer, f.buffer_end, f.file_offset);
  f.file_offset += static_cast<int64_t>(put);
  if (put < f.buffer_end) return;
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
  if (f.mode == text_output) {
    flush(f);
    if (io_pending() == 0) sync_handle(f.handle);
  }
  int handle = f.handle;
  f.handle = -1;
  f.mode = text_closed;
  close_handle(handle);
}

}  // namespace runtime
