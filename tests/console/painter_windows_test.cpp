// The Windows console painter's pure part: text-buffer cells as console cells. The painting itself
// is seen under wine by the runs of the real programs in a console window.
#include <windows.h>

#include <gtest/gtest.h>

#include "console/cp437.h"
#include "console/painter_windows.h"

namespace {

TEST(ConsoleCells, GlyphsAndAttributesAsThePcShowsThem) {
  for (int b = 0; b < 256; ++b) {
    CHAR_INFO cell = console::console_cell(static_cast<uint8_t>(b), 0x1E, false);
    EXPECT_EQ(cell.Char.UnicodeChar, console::cp437_unicode[b]) << b;
  }
  struct Case { uint8_t attribute; bool no_colour; WORD shown; } cases[] = {
      {0x07, false, FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE},
      {0x1E, false, BACKGROUND_BLUE | FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY},
      {0x4C, false, BACKGROUND_RED | FOREGROUND_RED | FOREGROUND_INTENSITY},
      // blink shows as the bright background
      {0x9A, false, BACKGROUND_INTENSITY | BACKGROUND_BLUE | FOREGROUND_GREEN | FOREGROUND_INTENSITY},
      {0x9A, true, BACKGROUND_INTENSITY | FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE},
      {0x1E, true, FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE},
  };
  for (const auto& c : cases)
    EXPECT_EQ(console::console_cell('A', c.attribute, c.no_colour).Attributes, c.shown) << int(c.attribute);
}

}  // namespace
