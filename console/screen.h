// The 80 x 25 text screen as pure data: cells, cursor, current attribute. No terminal here.
#pragma once
#include <cstddef>
#include <cstdint>

namespace console {

constexpr int screen_columns = 80;
constexpr int screen_rows = 25;
constexpr int row_bytes = screen_columns * 2;
constexpr int screen_bytes = screen_rows * row_bytes;

struct Screen {
  uint8_t cells[screen_bytes];  // character byte then attribute byte, row after row
  uint8_t column;               // cursor, 1 to 80
  uint8_t row;                  // cursor, 1 to 25
  uint8_t attribute;            // current attribute
  uint32_t scrolls;             // rows scrolled up since the renderer last looked
  uint32_t bells;               // character 7s written since the renderer last looked
  // A line of the console's own shown over the bottom row (a wait saying what it waits for):
  // the terminal shows it in place of row 25, while cells keep what the program wrote there, so
  // that what reads the text buffer (the error report's copy of the screen) never sees it.
  bool notice_on;
  uint8_t notice[row_bytes];
};

// Byte offset of the cell at (column, row), both from 1.
constexpr int cell_offset(int column, int row) { return (row - 1) * row_bytes + (column - 1) * 2; }

// Blank screen in light grey on black, cursor at column 1, row 1.
void screen_reset(Screen& s);
// Writes one character with its console meaning (7 bell, 8 back, 10 down, 13 to column 1).
void screen_put(Screen& s, uint8_t ch);
// Every cell blank in the current attribute; cursor to column 1, row 1.
void screen_clear(Screen& s);
// Moves the cursor; a position off the screen leaves it where it is.
void screen_move(Screen& s, int column, int row);
// 0-15: foreground, blink off; 16 and up: low four bits as foreground, blink on. Background kept.
void screen_set_text_colour(Screen& s, uint8_t colour);
// Background := the low three bits; foreground and blink kept.
void screen_set_background(Screen& s, uint8_t colour);
// Scrolls rows 2-25 up one; the new row 25 blank in the current attribute.
void screen_scroll(Screen& s);

// The attribute of the notice line: black on light grey, a bar apart from the program's screen.
constexpr uint8_t notice_attribute = 0x70;
// Shows text (UTF-8) as the notice over the bottom row, from column 1, the rest of the row blank
// in the notice's attribute: each character as its code page 437 glyph, '?' for one that has none
// (a control among them, or a byte that is not UTF-8), cut at column 80. nullptr takes the
// notice away.
void screen_set_notice(Screen& s, const char* text);
// The screen as the terminal is to show it, into shown: s with the notice, when on, over row 25.
// The scrolls and bells go with it, and s keeps none.
void screen_compose(Screen& s, Screen& shown);

}  // namespace console
