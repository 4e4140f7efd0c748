// Text files: lines ending in CR LF, read and written through a buffer.
// Reads and writes do nothing while an I/O code is pending.
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/lock_wait.h"
#include "runtime/open_account.h"
#include "runtime/pstring.h"

namespace runtime {

enum TextMode : uint8_t { text_closed = 0, text_input = 1, text_output = 2 };

// The most bytes one line is read for, its end not met: past that the text ends, as at a byte 26,
// so a sparse file of terabytes or a device that never ends a line (/dev/zero) is read for no
// more than this a line.
constexpr int32_t line_bound = 65536;

struct TextFile {
  char name[256];
  int handle;
  TextMode mode;
  bool at_eof_mark;       // a byte 26 was read, or a line reached line_bound: the text has ended
  bool at_bound;          // the text ended at line_bound
  int64_t file_offset;    // host offset of the next fill or flush
  uint16_t buffer_pos;
  uint16_t buffer_end;
  uint8_t buffer[512];
  OpenAccount account;    // what its last open met: its own, which no other open changes
};

void assign(TextFile& f, const char* name);
// Opens an existing file for reading.
void reset(TextFile& f);
// The two opens for writing take the file's lock between runs (lock_wait.h) before they decide
// where to write, and hold it until close. Each waits until its deadline at most: several
// attempts to open one file can so share one bound.
// Opens an existing file for writing at its end; a byte 26 in the last 128 bytes cuts the file there.
void append(TextFile& f, Deadline lock_by);
// Creates the file for writing when it is not there; when another run made it since the caller
// looked, writes after what that run wrote instead of cutting it, as append does.
void create_or_append(TextFile& f, Deadline lock_by);
// Reads one line into line (up to 255 characters; the rest of a longer line is skipped). A line
// ends at a carriage return, a carriage return and line feed, or a line feed alone; the text ends
// at a byte 26, and after line_bound bytes of a line without its end (at_bound).
void read_line(TextFile& f, Text& line);
// Writes bytes; 105 when the file is not open for writing.
void write_bytes(TextFile& f, const void* bytes, size_t n);
void write_text(TextFile& f, const char* text);
void write_line_end(TextFile& f);
// Writes the buffered bytes to the file.
void flush(TextFile& f);
// Closes the file; one open for writing is flushed and synced first, so that its text is on the
// disk (a file that cannot be synced, a device, needs none). A failed sync is the close's failure.
void close(TextFile& f);

}  // namespace runtime
