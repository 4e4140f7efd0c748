/*
 * Characters enter through screen_put, which stores them at the cursor with the current attribute;
 * line feeds and wraps share line_feed, which scrolls once row 25 is reached. Scrolls and bells
 * are just counted, for the renderer to consume. The cursor must stay on the screen, since
 * cell_offset checks nothing.
 */
#include "console/screen.h"

#include <cstring>

namespace console {

static void fill_blank(uint8_t* from, int cells, uint8_t attribute) {
  for (int i = 0; i < cells; ++i) {
    from[i * 2] = ' ';
    from[i * 2 + 1] = attribute;
  }
}

void screen_reset(Screen& s) {
  s.attribute = 0x07;
  fill_blank(s.cells, screen_columns * screen_rows, s.attribute);
  s.column = 1;
  s.row = 1;
  s.scrolls = 0;
  s.bells = 0;
}

void screen_scroll(Screen& s) {
  // The two ranges overlap, so memcpy would not do.
  std::memmove(s.cells, s.cells + row_bytes, screen_bytes - row_bytes);
  fill_blank(s.cells + screen_bytes - row_bytes, screen_columns, s.attribute);
  ++s.scrolls;
}

static void line_feed(Screen& s) {
  if (s.row == screen_rows)
    screen_scroll(s);
  else
    ++s.row;
}

void screen_put(Screen& s, uint8_t ch) {
  switch (ch) {
    case 7: ++s.bells; return;
    case 8: if (s.column > 1) --s.column; return;
    case 10: line_feed(s); return;
    case 13: s.column = 1; return;
    default: break;
  }
  int at = cell_offset(s.column, s.row);
  s.cells[at] = ch;
  s.cells[at + 1] = s.attribute;
  // The wrap comes at once: a character put at column 80, row 25 scrolls before the next arrives.
  if (s.column == screen_columns) {
    s.column = 1;
    line_feed(s);
  } else {
    ++s.column;
  }
}

void screen_clear(Screen& s) {
  fill_blank(s.cells, screen_columns * screen_rows, s.attribute);
  s.column = 1;
  s.row = 1;
}

void screen_move(Screen& s, int column, int row) {
  if (column < 1 || column > screen_columns || row < 1 || row > screen_rows) return;
  s.column = static_cast<uint8_t>(column);
  s.row = static_cast<uint8_t>(row);
}

void screen_set_text_colour(Screen& s, uint8_t colour) {
  uint8_t background = s.attribute & 0x70;
  // With attribute 0x17, colour 20 gives 0x10 | 0x04 | 0x80 = 0x94.
  if (colour < 16)
    s.attribute = background | colour;
  else
    s.attribute = background | (colour & 0x0F) | 0x80;
}

void screen_set_background(Screen& s, uint8_t colour) {
  s.attribute = static_cast<uint8_t>((s.attribute & 0x8F) | ((colour & 0x07) << 4));
}

}  // namespace console
