#include "bench/ideal_encoding.h"

#include <algorithm>
#include <climits>

#include "console/cp437.h"
#include "console/screen.h"

namespace bench {

namespace {

using console::cell_offset;
using console::screen_columns;
using console::screen_rows;

bool blank_glyph(uint8_t ch) { return ch == 0 || ch == ' '; }
int background(int attribute) { return (attribute >> 4) & 0x07; }

int glyph_bytes(uint8_t ch) {
  char utf8[3];
  return console::cp437_utf8(ch, utf8);
}

// A blank shows only its background; every other glyph its colours and blink too.
bool looks_same(uint8_t ch1, uint8_t a1, uint8_t ch2, uint8_t a2) {
  if (blank_glyph(ch1) || blank_glyph(ch2))
    return blank_glyph(ch1) && blank_glyph(ch2) && background(a1) == background(a2);
  return ch1 == ch2 && a1 == a2;
}

int digits(int n) {
  int d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

// ESC [ n final, with n left out when it is 1.
int csi(int n) { return 2 + (n == 1 ? 0 : digits(n)) + 1; }

// ESC [ row ; column H, the default parts left out.
int cursor_position(int column, int row) {
  if (column == 1) return 2 + (row == 1 ? 0 : digits(row)) + 1;
  return 2 + (row == 1 ? 0 : digits(row)) + 1 + digits(column) + 1;
}

struct Walk {
  const uint8_t* target;
  int column, row;  // 0 when unknown
  int pen;          // -1 when unknown
  IdealBytes bytes;
};

// Bytes of writing the target's cells [from, to) of a row again in the pen, or -1 when one of them
// would not look right in it.
int rewrite(const Walk& w, int from, int to, int row) {
  if (w.pen < 0) return -1;
  int cost = 0;
  for (int c = from; c < to; ++c) {
    int at = cell_offset(c, row);
    uint8_t ch = w.target[at], a = w.target[at + 1];
    if (blank_glyph(ch) ? background(w.pen) != background(a) : w.pen != a) return -1;
    cost += glyph_bytes(ch);
  }
  return cost;
}

int horizontal(const Walk& w, int from, int column, int row) {
  if (from == column) return 0;
  int best = csi(column);  // CHA
  if (column == 1)
    best = std::min(best, 1);  // CR
  else
    best = std::min(best, 1 + csi(column - 1));  // CR, CUF
  if (column > from)
    best = std::min(best, csi(column - from));  // CUF
  else
    best = std::min({best, from - column, csi(from - column)});  // BS, CUB
  int over = rewrite(w, from, column, row);
  if (over >= 0) best = std::min(best, over);
  if (column > 1) {
    over = rewrite(w, 1, column, row);
    if (over >= 0) best = std::min(best, 1 + over);
  }
  return best;
}

int vertical(int from, int row, int column) {
  int down = row - from;
  if (down == 0) return 0;
  int best = csi(row);  // VPA
  if (down > 0) {
    best = std::min(best, csi(down));                // CUD
    if (column == 1) best = std::min(best, down);    // LF, only where a CR LF terminal agrees
  } else {
    best = std::min({best, csi(-down), 2 * -down});  // CUU, RI
  }
  return best;
}

int move_cost(const Walk& w, int column, int row) {
  if (w.column == column && w.row == row) return 0;
  int best = cursor_position(column, row);
  if (w.column != 0) best = std::min(best, vertical(w.row, row, column) + horizontal(w, w.column, column, row));
  return best;
}

int sgr_fg_bytes() { return 2; }  // 30-37, 90-97
int sgr_bg_bytes() { return 2; }  // 40-47

// The shortest SGR from the pen to one that shows a cell of (ch, a) right; the pen follows.
int colour_cost(Walk& w, uint8_t ch, uint8_t a) {
  bool blank = blank_glyph(ch);
  if (w.pen >= 0 && (blank ? background(w.pen) == background(a) : w.pen == a)) return 0;
  int best = INT_MAX, best_pen = a;
  if (w.pen >= 0) {
    int length = 0, params = 0;
    if (!blank && (w.pen & 0x0F) != (a & 0x0F)) length += sgr_fg_bytes(), ++params;
    if (background(w.pen) != background(a)) length += sgr_bg_bytes(), ++params;
    if (!blank && (w.pen & 0x80) != (a & 0x80)) length += (a & 0x80) ? 1 : 2, ++params;
    best = 2 + length + (params - 1) + 1;
    best_pen = blank ? (w.pen & ~0x70) | (a & 0x70) : a;
  }
  // ESC [ ; fg ; bg [; 5] m: a reset, then both colours named.
  int reset_pen = blank ? (a & 0x70) | 0x07 : a;
  int reset = 2 + 1 + sgr_fg_bytes() + 1 + sgr_bg_bytes() + ((reset_pen & 0x80) ? 2 : 0) + 1;
  if (reset < best) {
    best = reset;
    best_pen = reset_pen;
  }
  w.pen = best_pen;
  return best;
}

void paint(Walk& w, int column, int row) {
  int at = cell_offset(column, row);
  uint8_t ch = w.target[at], a = w.target[at + 1];
  w.bytes.moves += move_cost(w, column, row);
  w.bytes.colours += colour_cost(w, ch, a);
  w.bytes.glyphs += glyph_bytes(ch);
  if (column == screen_columns) {
    w.column = 0;  // pending wrap or not: terminals differ
    w.row = 0;
  } else {
    w.column = column + 1;
    w.row = row;
  }
}

// Paints every cell of after that shown does not already show, then puts the cursor in place.
void paint_changes(Walk& w, const uint8_t* shown, const Frame& after) {
  for (int row = 1; row <= screen_rows; ++row)
    for (int column = 1; column <= screen_columns; ++column) {
      int at = cell_offset(column, row);
      if (!looks_same(shown[at], shown[at + 1], after.cells[at], after.cells[at + 1])) paint(w, column, row);
    }
  w.bytes.moves += move_cost(w, after.column, after.row);
  w.bytes.total = w.bytes.glyphs + w.bytes.colours + w.bytes.moves + w.bytes.clear;
}

// Erase in a pen with a black background (ESC [ 2 J keeps the cursor), then paint over blanks.
IdealBytes from_erased(const Frame* before, const Frame& after, int pen) {
  static uint8_t blank[console::screen_bytes];
  for (int i = 0; i < console::screen_bytes; i += 2) {
    blank[i] = ' ';
    blank[i + 1] = static_cast<uint8_t>(pen);
  }
  Walk w{after.cells, before ? before->column : 0, before ? before->row : 0, -1, {}};
  w.bytes.clear = colour_cost(w, 'x', static_cast<uint8_t>(pen)) + 4;
  paint_changes(w, blank, after);
  return w.bytes;
}

}  // namespace

IdealBytes ideal_encoding(const Frame* before, const Frame& after) {
  // The erase pen: light grey, or the colours of the first glyph when it stands on black.
  IdealBytes best = from_erased(before, after, 0x07);
  for (int i = 0; i < console::screen_bytes; i += 2) {
    if (blank_glyph(after.cells[i])) continue;
    if (background(after.cells[i + 1]) == 0) {
      IdealBytes other = from_erased(before, after, after.cells[i + 1]);
      if (other.total < best.total) best = other;
    }
    break;
  }
  if (before != nullptr) {
    Walk w{after.cells, before->column, before->row, -1, {}};
    paint_changes(w, before->cells, after);
    if (w.bytes.total < best.total) best = w.bytes;
  }
  return best;
}

}  // namespace bench
