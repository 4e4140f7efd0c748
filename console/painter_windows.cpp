// The Windows console painter: the text buffer cell by cell (WriteConsoleOutputW), only the
// cells that changed since the last paint, then the cursor.
#include "console/painter_windows.h"

#include "console/cp437.h"

namespace console {

namespace {

HANDLE console_out = INVALID_HANDLE_VALUE;  // what paint_on was given
CONSOLE_CURSOR_INFO cursor_look{};          // the user's cursor, shown once the screen is painted
bool cursor_known = false;

// What the console shows of the 80 x 25 buffer, at origin (the window's top left at the first
// paint, when the whole visible window is blanked).
CHAR_INFO shown[screen_rows * screen_columns];
bool painted = false;
COORD origin{.X = 0, .Y = 0};
COORD shown_cursor{.X = -1, .Y = -1};

// The light grey on black of a blank cell, as console_cell gives it for a blank of attribute 7.
constexpr WORD blank_attribute = 0x07;

// Blanks every cell of the visible window, wherever the buffer is scrolled, so nothing from
// before the run stays beside or below the screen. The cursor goes to the window's bottom left
// first: a real console only moves it, but wine's console on a terminal believes its cursor
// starts at the top left and sends moves relative to that until it is sent a position, so this
// move makes it place the blanks where it means them. Returns false when the window was not
// blanked whole.
bool blank_window(const SMALL_RECT& window) {
  SetConsoleCursorPosition(console_out, COORD{.X = window.Left, .Y = window.Bottom});
  DWORD width = static_cast<DWORD>(window.Right - window.Left + 1);
  bool whole = true;
  for (SHORT row = window.Top; row <= window.Bottom; ++row) {
    DWORD put = 0;
    COORD from{.X = window.Left, .Y = row};
    whole = FillConsoleOutputAttribute(console_out, blank_attribute, width, from, &put) && put == width && whole;
    whole = FillConsoleOutputCharacterW(console_out, L' ', width, from, &put) && put == width && whole;
  }
  return whole;
}

// The window's top left, moved up where fewer than 25 rows lie below it; a buffer smaller than
// 80 x 25 is made that large. Then the visible window is blanked. Returns true when the console
// holds blanks under the whole screen now.
bool place_origin() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(console_out, &info)) return false;
  COORD size = info.dwSize;
  if (size.X < screen_columns || size.Y < screen_rows) {
    COORD bigger{.X = size.X < screen_columns ? static_cast<SHORT>(screen_columns) : size.X,
                 .Y = size.Y < screen_rows ? static_cast<SHORT>(screen_rows) : size.Y};
    if (SetConsoleScreenBufferSize(console_out, bigger)) size = bigger;
  }
  origin.X = info.srWindow.Left + screen_columns > size.X ? 0 : info.srWindow.Left;
  origin.Y = info.srWindow.Top + screen_rows > size.Y ? static_cast<SHORT>(size.Y - screen_rows) : info.srWindow.Top;
  if (origin.Y < 0) origin.Y = 0;
  // The screen lies within the window only where the window is at least 80 x 25 and not moved.
  bool covers = origin.X == info.srWindow.Left && origin.Y == info.srWindow.Top &&
                info.srWindow.Right - info.srWindow.Left + 1 >= screen_columns &&
                info.srWindow.Bottom - info.srWindow.Top + 1 >= screen_rows;
  return blank_window(info.srWindow) && covers;
}

}  // namespace

CHAR_INFO console_cell(uint8_t ch, uint8_t attribute, bool no_colour) {
  CHAR_INFO cell{};
  cell.Char.UnicodeChar = static_cast<WCHAR>(cp437_unicode[ch]);
  // The console's attribute bits are the PC's: foreground 0-3, background 4-6; bit 7 is the
  // bright background, which is how blink shows where nothing blinks.
  cell.Attributes = no_colour ? static_cast<WORD>((attribute & 0x80) | 0x07) : attribute;
  return cell;
}

void paint_on(HANDLE out, const CONSOLE_CURSOR_INFO* cursor) {
  console_out = out;
  cursor_known = cursor != nullptr;
  if (cursor_known) cursor_look = *cursor;
  painted = false;
  shown_cursor = COORD{.X = -1, .Y = -1};
}

void paint_all_next() { painted = false; }

bool painter_painted() { return painted; }

void paint_console(Screen& s, bool no_colour) {
  s.scrolls = 0;  // the cells say what a scroll changed
  uint32_t bells = s.bells;
  s.bells = 0;
  if (console_out == INVALID_HANDLE_VALUE) return;
  // After the window is blanked only the cells that are not blank need painting.
  bool known = painted;
  if (!painted) {
    known = place_origin();
    if (known)
      for (CHAR_INFO& cell : shown) cell = console_cell(' ', blank_attribute, no_colour);
    shown_cursor = COORD{.X = -1, .Y = -1};  // blanking the window moved it
  }
  for (int row = 1; row <= screen_rows; ++row) {
    CHAR_INFO line[screen_columns];
    int first = -1, last = -1;
    for (int c = 0; c < screen_columns; ++c) {
      const uint8_t* cell = s.cells + cell_offset(c + 1, row);
      line[c] = console_cell(cell[0], cell[1], no_colour);
      const CHAR_INFO& was = shown[(row - 1) * screen_columns + c];
      if (known && was.Char.UnicodeChar == line[c].Char.UnicodeChar && was.Attributes == line[c].Attributes)
        continue;
      if (first < 0) first = c;
      last = c;
    }
    if (first < 0) continue;
    SMALL_RECT where{.Left = static_cast<SHORT>(origin.X + first), .Top = static_cast<SHORT>(origin.Y + row - 1),
                     .Right = static_cast<SHORT>(origin.X + last), .Bottom = static_cast<SHORT>(origin.Y + row - 1)};
    COORD from{.X = static_cast<SHORT>(first), .Y = 0};
    WriteConsoleOutputW(console_out, line, COORD{.X = screen_columns, .Y = 1}, from, &where);
    for (int c = first; c <= last; ++c) shown[(row - 1) * screen_columns + c] = line[c];
  }
  if (!painted && cursor_known) {
    CONSOLE_CURSOR_INFO visible = cursor_look;
    visible.bVisible = TRUE;
    SetConsoleCursorInfo(console_out, &visible);
  }
  painted = true;
  COORD cursor{.X = static_cast<SHORT>(origin.X + s.column - 1),
               .Y = static_cast<SHORT>(origin.Y + s.row - 1)};
  if (cursor.X != shown_cursor.X || cursor.Y != shown_cursor.Y) {
    SetConsoleCursorPosition(console_out, cursor);
    shown_cursor = cursor;
  }
  // The console sounds its bell for BEL without moving the cursor; a few are enough.
  for (uint32_t i = 0; i < bells && i < 3; ++i) {
    DWORD put = 0;
    WriteConsoleW(console_out, L"\a", 1, &put, nullptr);
  }
}

}  // namespace console
