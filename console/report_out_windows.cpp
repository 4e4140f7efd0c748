// The lines of --check on Windows. A console shows the bytes it is given in its output code page
// (437, 850, ... rarely UTF-8), so a console gets the line's characters through WriteConsoleW;
// a pipe or a file gets the UTF-8 bytes through the C library's text-mode stream, which ends
// each line in CR LF.
#include <windows.h>

#include <io.h>

#include <cstdio>

#include "console/line_fold.h"
#include "console/report_out.h"
#include "console/report_out_windows.h"

namespace console {

OutputEncoding report_out_encoding() { return encoding_utf8; }

int report_console_text(const char* bytes, size_t n, wchar_t* out, size_t room) {
  size_t length = 0;
  size_t from = 0;
  while (from < n) {
    size_t end = from;
    while (end < n && bytes[end] != '\n') ++end;
    if (end > from) {
      // With no room left the call would only count, so that is checked here.
      if (length == room || end - from > 0x7FFFFFFF) return -1;
      int got = MultiByteToWideChar(CP_UTF8, 0, bytes + from, static_cast<int>(end - from), out + length,
                                    static_cast<int>(room - length));
      if (got <= 0) return -1;
      length += static_cast<size_t>(got);
    }
    if (end < n) {
      if (room - length < 2) return -1;
      out[length++] = L'\r';
      out[length++] = L'\n';
      ++end;
    }
    from = end;
  }
  return static_cast<int>(length);
}

// One line to a stream: to a console as its characters, to anything else as its bytes.
static bool write_line(std::FILE* stream, const char* bytes, size_t n) {
  HANDLE out = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (out == INVALID_HANDLE_VALUE || !GetConsoleMode(out, &mode)) return std::fwrite(bytes, 1, n, stream) == n;
  // What went through the C library before comes first.
  if (std::fflush(stream) != 0) return false;
  static wchar_t wide[report_wide_room];
  int length = report_console_text(bytes, n, wide, report_wide_room);
  if (length < 0) return false;
  for (int at = 0; at < length;) {
    DWORD put = 0;
    if (!WriteConsoleW(out, wide + at, static_cast<DWORD>(length - at), &put, nullptr) || put == 0) return false;
    at += static_cast<int>(put);
  }
  return true;
}

bool report_out_write(const char* bytes, size_t n) { return write_line(stdout, bytes, n); }

OutputEncoding error_out_encoding() { return encoding_utf8; }

// A console's width (its buffer's, where it wraps), or 0 for a pipe or a file.
static int error_out_columns() {
  HANDLE out = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stderr)));
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (out == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(out, &info)) return 0;
  return info.dwSize.X;
}

bool error_out_write(const char* bytes, size_t n) {
  if (std::fflush(stdout) != 0) return false;
  // Folded in a console, so no word breaks at its edge; one line to anything else, for findstr.
  static char folded[report_line_max];
  int columns = error_out_columns();
  size_t length = columns > 0 ? fold_line(bytes, n, columns, encoding_utf8, folded, sizeof folded) : 0;
  if (length > 0) {
    bytes = folded;
    n = length;
  }
  return write_line(stderr, bytes, n) && std::fflush(stderr) == 0;
}

bool report_out_flush() { return std::fflush(stdout) == 0; }

}  // namespace console
