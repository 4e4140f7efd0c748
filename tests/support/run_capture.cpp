#include "tests/support/run_capture.h"

#include "console/console.h"
#include "console/screen.h"
#include "runtime/run_end.h"

namespace testing_support {

static std::string* captured = nullptr;

static void capture(const char* bytes, int n) { captured->append(bytes, static_cast<size_t>(n)); }

RunResult run_captured(console::MemoryConsole& m, void (*body)()) {
  RunResult r{0, {}};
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

int attribute_at(int column, int row) { return console::text_buffer()[console::cell_offset(column, row) + 1]; }

int row_of(const std::string& text) {
  for (int r = 1; r <= console::screen_rows; ++r)
    if (screen_row(r).find(text) != std::string::npos) return r;
  return 0;
}

}  // namespace testing_support
