/*
 * Keeps the text screen in memory: characters, clears, cursor moves and colour changes edit the
 * cells, the cursor and the current attribute, and nothing is drawn here. Written characters and
 * blanked rows take the current attribute, so a colour change shows only in cells filled later.
 * Scrolls and bells are merely counted until screen_compose passes them on. screen_reset has to
 * come first, as screen_put indexes the cells by the cursor without a range check.
 */
#include "console/screen.h"

#include <cstring>

#include "runtime/cp437.h"
#include "runtime/utf8.h"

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
  s.notice_on = false;
}

void screen_scroll(Screen& s) {
  // The two ranges overlap, which memmove allows and memcpy does not.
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
  // The wrap comes at once, not with the next character: a write into column 80 of row 25 scrolls
  // and leaves the cursor at column 1 of row 25.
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
  // Colour 20 on background bits 0x10 gives 0x10 | 4 | 0x80 = 0x94.
  if (colour < 16)
    s.attribute = background | colour;
  else
    s.attribute = background | (colour & 0x0F) | 0x80;
}

void screen_set_background(Screen& s, uint8_t colour) {
  s.attribute = static_cast<uint8_t>((s.attribute & 0x8F) | ((colour & 0x07) << 4));
}

// The next character of UTF-8 text at *p, moving past it; -1 for a byte that begins no whole
// character (the byte alone is passed over).
static int32_t next_code_point(const unsigned char*& p) {
  // The count stops at the terminator, so a character cut short by the end of the text gets no
  // bytes from beyond it.
  size_t length = runtime::utf8_length(p, strnlen(reinterpret_cast<const char*>(p), 4));
  if (length == 0) {
    ++p;
    return -1;
  }
  // The mask is 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4: C3 A9 gives 3, then 3 << 6 | 0x29 =
  // 0xE9.
  int32_t cp = length == 1 ? p[0] : p[0] & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) cp = (cp << 6) | (p[i] & 0x3F);
  p += length;
  return cp;
}

// The code page 437 glyph of a character; '?' where it has none, and for the controls, whose
// glyphs would read as something else.
static uint8_t glyph_of(int32_t cp) {
  if (cp < 0x20 || cp == 0x7F) return '?';
  if (cp < 0x7F) return static_cast<uint8_t>(cp);
  for (int b = 0x80; b < 0x100; ++b)
    if (runtime::cp437_unicode[b] == cp) return static_cast<uint8_t>(b);
  return '?';
}

void screen_set_notice(Screen& s, const char* text) {
  s.notice_on = text != nullptr;
  fill_blank(s.notice, screen_columns, notice_attribute);
  if (text == nullptr) return;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  for (int column = 0; column < screen_columns && *p != '\0'; ++column) s.notice[column * 2] = glyph_of(next_code_point(p));
}

void screen_compose(Screen& s, Screen& shown) {
  // Copied before the counters are cleared, or shown would lose them.
  shown = s;
  s.scrolls = 0;
  s.bells = 0;
  if (s.notice_on) std::memcpy(shown.cells + cell_offset(1, screen_rows), s.notice, row_bytes);
}

}  // namespace console
