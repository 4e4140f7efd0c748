/*
 * Runs a program body with standard output and the console redirected into memory, then lets tests
 * read the screen back from the text buffer by row, cell or text. The output hook is a plain
 * function, so it finds its string through one file-level pointer, and runs cannot be nested.
 */
#include "tests/support/run_capture.h"

#include <cstdio>

#include "console/console.h"
#include "console/screen.h"
#include "runtime/run_end.h"

namespace testing_support {

static std::string* captured = nullptr;

static void capture(const char* bytes, int n) { captured->append(bytes, static_cast<size_t>(n)); }

RunResult run_captured(console::MemoryConsole& m, void (*body)()) {
  RunResult r{0, {}};
  // Set before the hook goes in, since capture dereferences it, and cleared only after the old
  // hook is back.
  captured = &r.message;
  auto saved = runtime::standard_output;
  runtime::standard_output = capture;
  console::use_memory_console(m);
  r.status = runtime::run_program(body);
  runtime::standard_output = saved;
  captured = nullptr;
  return r;
}

std::string screen_row(int row) {
  const uint8_t* cells = console::text_buffer();
  std::string s;
  for (int c = 1; c <= console::screen_columns; ++c)
    s += static_cast<char>(cells[console::cell_offset(c, row)]);
  return s;
}

// A cell is two bytes, the character and then its attribute, hence the + 1.
int attribute_at(int column, int row) { return console::text_buffer()[console::cell_offset(column, row) + 1]; }

// Looks at one row at a time, so text that wraps onto the next row is not found. Rows start at 1,
// which leaves 0 free for "absent".
int row_of(const std::string& text) {
  for (int r = 1; r <= console::screen_rows; ++r)
    if (screen_row(r).find(text) != std::string::npos) return r;
  return 0;
}

std::string hex4(uint16_t w) {
  char s[8];
  std::snprintf(s, sizeof s, "%04X", w);
  return s;
}

std::string standard_message(int code, uint16_t segment, uint16_t offset) {
  char s[40];
  // Only the low byte of the code is shown, padded to three digits: 5 and 261 both print as 005.
  std::snprintf(s, sizeof s, "Runtime error %03d at %s:%s.\r\n", code & 0xFF, hex4(segment).c_str(),
                hex4(offset).c_str());
  return s;
}

}  // namespace testing_support
