/*
 * Drives the screen model on its own, with no terminal attached, and reads the result straight
 * from its cell bytes, cursor, attribute and counters. Each test that needs a screen resets a
 * local one first, so nothing carries over between tests. Columns and rows count from 1, and a
 * cell is two bytes, the character and then its attribute.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

namespace {

using console::cell_offset;
using console::Screen;

char char_at(const Screen& s, int c, int r) { return static_cast<char>(s.cells[cell_offset(c, r)]); }
// Returned as int, so a failed comparison prints a number and not a character.
int attr_at(const Screen& s, int c, int r) { return s.cells[cell_offset(c, r) + 1]; }

TEST(Screen, StartsBlankInLightGreyAtTheTopLeft) {
  Screen s;
  console::screen_reset(s);
  EXPECT_EQ(s.column, 1);
  EXPECT_EQ(s.row, 1);
  EXPECT_EQ(s.attribute, 7);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_TRUE(char_at(s, c, r) == ' ' && attr_at(s, c, r) == 7);
}

TEST(Screen, CellAddressing) {
  EXPECT_EQ(cell_offset(1, 1), 0);
  EXPECT_EQ(cell_offset(80, 1), 158);
  EXPECT_EQ(cell_offset(1, 2), 160);
  // 24 rows of 160 bytes plus 79 cells of 2 bytes: 3840 + 158 = 3998, with the attribute at 3999.
  EXPECT_EQ(cell_offset(80, 25), 3998);
}

TEST(Screen, WrapsAfterColumn80) {
  Screen s;
  console::screen_reset(s);
  console::screen_move(s, 79, 3);
  for (char ch : {'a', 'b', 'c'}) console::screen_put(s, static_cast<uint8_t>(ch));
  EXPECT_EQ(char_at(s, 79, 3), 'a');
  EXPECT_EQ(char_at(s, 80, 3), 'b');
  EXPECT_EQ(char_at(s, 1, 4), 'c');
  EXPECT_EQ(s.column, 2);
  EXPECT_EQ(s.row, 4);
}

TEST(Screen, ScrollsPastRow25WithTheNewRowInTheCurrentAttribute) {
  Screen s;
  console::screen_reset(s);
  console::screen_move(s, 1, 2);
  console::screen_put(s, 'T');
  console::screen_move(s, 80, 25);
  console::screen_set_text_colour(s, 5);
  console::screen_set_background(s, 1);
  console::screen_put(s, 'Z');  // the last cell: writing it scrolls
  EXPECT_EQ(s.scrolls, 1u);
  EXPECT_EQ(char_at(s, 1, 1), 'T');
  EXPECT_EQ(char_at(s, 80, 24), 'Z');
  // Text colour 5 in the low four bits and background 1 above them make 0x15, so the blank row
  // takes the colours set just before the scroll.
  for (int c = 1; c <= 80; ++c) ASSERT_TRUE(char_at(s, c, 25) == ' ' && attr_at(s, c, 25) == 0x15);
  EXPECT_EQ(s.column, 1);
  EXPECT_EQ(s.row, 25);
}

TEST(Screen, ControlCharacters) {
  Screen s;
  console::screen_reset(s);
  console::screen_move(s, 5, 25);
  console::screen_put(s, 7);
  EXPECT_EQ(s.bells, 1u);
  EXPECT_EQ(char_at(s, 5, 25), ' ');  // the bell writes no cell
  console::screen_put(s, 8);
  EXPECT_EQ(s.column, 4);
  console::screen_put(s, 13);
  EXPECT_EQ(s.column, 1);
  console::screen_put(s, 8);  // not past column 1
  EXPECT_EQ(s.column, 1);
  console::screen_move(s, 7, 10);
  console::screen_put(s, 10);  // down only, column kept
  EXPECT_EQ(s.column, 7);
  EXPECT_EQ(s.row, 11);
  console::screen_move(s, 7, 25);
  console::screen_put(s, 10);
  EXPECT_EQ(s.row, 25);
  EXPECT_EQ(s.scrolls, 1u);
}

TEST(Screen, MoveCursorIgnoresPositionsOffTheScreen) {
  Screen s;
  console::screen_reset(s);
  console::screen_move(s, 10, 10);
  // Each position is out of range in at least one coordinate, and the whole move is dropped: a
  // valid row beside a bad column is not taken either.
  for (auto [c, r] : {std::pair{0, 5}, {81, 5}, {5, 0}, {5, 26}, {-1, -1}}) {
    console::screen_move(s, c, r);
    EXPECT_EQ(s.column, 10);
    EXPECT_EQ(s.row, 10);
  }
  console::screen_move(s, 80, 25);
  EXPECT_EQ(s.column, 80);
  EXPECT_EQ(s.row, 25);
}

TEST(Screen, TextColourAndBackgroundBits) {
  // A colour above 15 sets the blink bit and one up to 15 clears it, while the background stays:
  // 20 on 0x47 keeps 0x40, adds 0x80 and puts 4 in the low bits, giving 0xC4.
  struct Case { uint8_t before; uint8_t colour; uint8_t after; } colours[] = {
      {0x47, 0, 0x40},  {0xC7, 15, 0x4F}, {0x47, 16, 0xC0},
      {0x47, 20, 0xC4}, {0x07, 31, 0x8F}, {0x17, 255, 0x9F}, {0x9F, 9, 0x19},
  };
  for (const auto& c : colours) {
    Screen s;
    console::screen_reset(s);
    s.attribute = c.before;
    console::screen_set_text_colour(s, c.colour);
    EXPECT_EQ(s.attribute, c.after) << int(c.colour);
  }
  Screen s;
  console::screen_reset(s);
  s.attribute = 0x8E;
  console::screen_set_background(s, 5);
  // Blink and text colour survive a background change: 0x80 + 0x50 + 0x0E = 0xDE.
  EXPECT_EQ(s.attribute, 0xDE);
  console::screen_set_background(s, 0xFC);  // low three bits only
  EXPECT_EQ(s.attribute, 0xCE);
}

TEST(Screen, ClearUsesTheCurrentAttribute) {
  Screen s;
  console::screen_reset(s);
  console::screen_move(s, 30, 12);
  s.attribute = 0x1E;
  console::screen_clear(s);
  EXPECT_EQ(s.column, 1);
  EXPECT_EQ(s.row, 1);
  // The last cell stands for the whole fill, which must reach the bottom right corner.
  EXPECT_EQ(attr_at(s, 80, 25), 0x1E);
}

}  // namespace
