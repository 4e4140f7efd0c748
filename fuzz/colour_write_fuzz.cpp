// The colour-code writer against a model of its grammar on a model screen.
//
// Input: byte 0 and 1 the start column and row, byte 2 the start colour, byte 3 the start
// background, byte 4 bit 0 chooses colour_write_line; the rest (up to 255 bytes) is the text.
// Invariants: the text buffer, the cursor and the current attribute are exactly the model's, so
// nothing is written outside the 80 x 25 cells and every code acts as the grammar says.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/colour_write.h"
#include "console/console.h"
#include "console/screen.h"
#include "fuzz/invariant.h"
#include "testkit/console_state.h"
#include "testkit/memory_device.h"

namespace {

struct Model {
  uint8_t cells[25][80][2];
  int column, row;
  uint8_t attribute;
};

void model_scroll(Model& s) {
  std::memmove(s.cells[0], s.cells[1], sizeof s.cells - sizeof s.cells[0]);
  for (auto& cell : s.cells[24]) {
    cell[0] = ' ';
    cell[1] = s.attribute;
  }
}

void model_down(Model& s) {
  if (s.row == 25) model_scroll(s);
  else ++s.row;
}

void model_put(Model& s, uint8_t ch) {
  switch (ch) {
    case 7: return;
    case 8: if (s.column > 1) --s.column; return;
    case 10: model_down(s); return;
    case 13: s.column = 1; return;
    default: break;
  }
  s.cells[s.row - 1][s.column - 1][0] = ch;
  s.cells[s.row - 1][s.column - 1][1] = s.attribute;
  if (++s.column > 80) {
    s.column = 1;
    model_down(s);
  }
}

void model_colour(Model& s, int n) {
  uint8_t background = s.attribute & 0x70;
  s.attribute = n < 16 ? static_cast<uint8_t>(background | n) : static_cast<uint8_t>(background | (n - 16) | 0x80);
}

bool digit(uint8_t c) { return c >= '0' && c <= '9'; }

// The scan as the grammar gives it: a bar with two more characters may start a code.
void model_write(Model& s, const uint8_t* t, size_t n) {
  size_t p = 0;
  while (p < n) {
    if (p + 2 < n && t[p] == '|') {
      uint8_t a = t[p + 1], b = t[p + 2];
      if (a >= '0' && a <= '2' && digit(b)) {
        model_colour(s, (a - '0') * 10 + (b - '0'));
        p += 3;
        continue;
      }
      if (a == '3' && (b == '0' || b == '1')) {
        model_colour(s, 30 + (b - '0'));
        p += 3;
        continue;
      }
      if ((a == 'B' || a == 'b') && b >= '0' && b <= '7') {
        s.attribute = static_cast<uint8_t>((s.attribute & 0x8F) | ((b - '0') << 4));
        p += 3;
        continue;
      }
    }
    model_put(s, t[p]);
    ++p;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  static console::MemoryConsole m;
  m = console::MemoryConsole{};
  console::use_memory_console(m);
  console::break_check = false;
  int column = 1 + data[0] % 80, row = 1 + data[1] % 25;
  console::move_cursor(column, row);
  console::set_text_colour(data[2]);
  console::set_background(data[3]);
  bool with_line_end = (data[4] & 1) != 0;
  const uint8_t* text = data + 5;
  size_t n = size - 5 > 255 ? 255 : size - 5;

  Model s;
  const uint8_t* cells = console::text_buffer();
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      s.cells[r][c][0] = cells[console::cell_offset(c + 1, r + 1)];
      s.cells[r][c][1] = cells[console::cell_offset(c + 1, r + 1) + 1];
    }
  s.column = console::cursor_column();
  s.row = console::cursor_row();
  s.attribute = console::current_attribute();
  check(s.column == column && s.row == row, "move_cursor placed the cursor");

  if (with_line_end) {
    console::colour_write_line(text, n);
    model_write(s, text, n);
    model_put(s, 13);
    model_put(s, 10);
  } else {
    console::colour_write(text, n);
    model_write(s, text, n);
  }

  check(console::cursor_column() == s.column, "cursor column");
  check(console::cursor_row() == s.row, "cursor row");
  check(console::current_attribute() == s.attribute, "current attribute");
  check(std::memcmp(cells, s.cells, sizeof s.cells) == 0, "text buffer");
  return 0;
}
