/*
 * Checks the built-in error picture and the screen drawn from it. The first group decodes the
 * crunched image into a plain cell array over blank cells and examines codes, characters and
 * colours there, with the expected layout written out by hand. The second group sends console
 * output to memory, fills the screen with junk, draws the error screen and copies the text buffer
 * back into the same kind of array. The two meet in the test of the values, which takes the
 * decoded image as the reference for the cells the drawing does not overwrite. Columns and rows
 * count from 1.
 */
#include "errors/error_image.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/screen.h"
#include "errors/crunched_screen.h"
#include "errors/error_classes.h"
#include "errors/error_screen.h"
#include "testkit/console_state.h"
#include "testkit/memory_device.h"

namespace {

// Has to match the attribute the error screen is cleared with, because the values test compares
// cells the image never writes as well.
constexpr uint8_t cleared_attr = 0x07;
constexpr uint8_t H = 0xC4;  // horizontal line

struct Cells {
  uint8_t bytes[console::screen_bytes];
  uint8_t ch(int column, int row) const { return bytes[console::cell_offset(column, row)]; }
  uint8_t attr(int column, int row) const { return bytes[console::cell_offset(column, row) + 1]; }
  int fg(int column, int row) const { return attr(column, row) & 0x0F; }
  // Three bits only, since the top bit is blink: attribute 0xF8 gives background 7, foreground 8
  // and blink on.
  int bg(int column, int row) const { return (attr(column, row) >> 4) & 0x07; }
  bool blink(int column, int row) const { return (attr(column, row) & 0x80) != 0; }
  // Both ends are included, so 60 to 62 gives three characters.
  std::string text(int row, int from, int to) const {
    std::string s;
    for (int c = from; c <= to; ++c) s += static_cast<char>(ch(c, row));
    return s;
  }
};

// The built-in image over a screen cleared in light grey on black.
Cells decoded_image() {
  Cells s{};
  for (int i = 0; i < console::screen_bytes; i += 2) {
    s.bytes[i] = ' ';
    s.bytes[i + 1] = cleared_attr;
  }
  errors::decode_crunched_screen(errors::error_image, errors::error_image_length, s.bytes, sizeof s.bytes, 0);
  return s;
}

std::string repeat(uint8_t b, int n) { return std::string(static_cast<size_t>(n), static_cast<char>(b)); }

// Cannot tell a cell that was skipped from one written as a blank in 0x07; for these tests the two
// count as the same.
bool untouched(const Cells& s, int column, int row) { return s.ch(column, row) == ' ' && s.attr(column, row) == cleared_attr; }

TEST(ErrorImage, IsWholeRunCodesAndEndsWithFourLineAdvances) {
  const uint8_t* b = errors::error_image;
  size_t n = errors::error_image_length;
  ASSERT_GE(n, 4u);
  for (size_t i = n - 4; i < n; ++i) EXPECT_EQ(b[i], 24) << i;
  // Walk the codes: every run has its operands inside the image.
  for (size_t i = 0; i < n;) {
    // Code 25 is followed by a count, code 26 by a count and a character. Stepping over them
    // matters, as an operand may itself have the value 24, 25 or 26.
    size_t operands = b[i] == 25 ? 1 : b[i] == 26 ? 2 : 0;
    ASSERT_LE(i + 1 + operands, n) << "code at " << i;
    i += 1 + operands;
  }
}

TEST(ErrorImage, LeavesRowsTwentyOneOnAndTheRightOfRowsOneAndTwoUntouched) {
  Cells s = decoded_image();
  for (int row = 21; row <= 25; ++row)
    for (int c = 1; c <= 80; ++c) EXPECT_TRUE(untouched(s, c, row)) << "row " << row << " column " << c;
  // The title bar is drawn into this part of row 2 later, so the picture must leave it free.
  for (int row = 1; row <= 2; ++row)
    for (int c = 37; c <= 80; ++c) EXPECT_TRUE(untouched(s, c, row)) << "row " << row << " column " << c;
}

TEST(ErrorImage, PictureIsBlockCharactersInWhiteGreysAndALittleYellow) {
  Cells s = decoded_image();
  int blocks = 0, yellow = 0, grey_background = 0;
  for (int row = 1; row <= 20; ++row) {
    // The picture's share of a row: the test above covers rows 1 and 2 from column 37 on, and from
    // row 3 the box area begins at column 41.
    int last = row <= 2 ? 36 : 40;
    for (int c = 1; c <= last; ++c) {
      if (untouched(s, c, row)) continue;
      uint8_t ch = s.ch(c, row);
      // The shades and the solid and half blocks of code page 437.
      bool block = (ch >= 0xB0 && ch <= 0xB2) || (ch >= 0xDB && ch <= 0xDF);
      EXPECT_TRUE(block || ch == ' ') << "row " << row << " column " << c;
      EXPECT_FALSE(s.blink(c, row));
      EXPECT_TRUE(s.bg(c, row) == 0 || s.bg(c, row) == 7) << "row " << row << " column " << c;
      if (s.bg(c, row) == 7) ++grey_background;
      // A blank shows no foreground, so only its background and blink are checked.
      if (!block) continue;
      ++blocks;
      int fg = s.fg(c, row);
      EXPECT_TRUE(fg == 15 || fg == 7 || fg == 8 || fg == 14) << "row " << row << " column " << c;
      if (fg == 14) ++yellow;
    }
  }
  EXPECT_GT(blocks, 200);
  EXPECT_GT(yellow, 0);
  // Integer division: with 250 blocks at most 24 may be yellow.
  EXPECT_LT(yellow, blocks / 10);
  EXPECT_GT(grey_background, 0);
}

struct RowText {
  int row, column;
  std::string text;
};

// The box, its labels and their places: every cell of columns 41 to 80 on rows 3 to 20 is either
// listed here or blank.
std::vector<RowText> layout_texts() {
  // The lengths follow from the columns. The caption is 5 + 17 + 5 = 27 cells, columns 47 to 73;
  // the back frame is 1 + 34 + 1 = 36 cells, 43 to 78; the box is 40 cells, 41 to 80.
  std::vector<RowText> t = {
      {3, 47, repeat(H, 5) + "\xAF Runtime error \xAE" + repeat(H, 5)},
      {4, 43, std::string("\xDA") + repeat(H, 34) + "\xBF"},
      {5, 41, std::string("\xDA") + repeat(H, 38) + "\xBF"},
      {6, 53, "[general info]"},
      {8, 43, "runtime error  :"},
      {9, 43, "class of error :"},
      {10, 43, "description"},
      {11, 44, "\xC0\xAF"},
      {13, 53, "[specific info]"},
      {15, 43, "error segment  :"},
      {16, 43, "error offset   :"},
      {19, 41, std::string("\xC0") + repeat(H, 38) + "\xD9"},
      {20, 43, std::string("\xC0") + repeat(H, 34) + "\xD9"},
  };
  for (int row = 6; row <= 18; ++row) {
    t.push_back({row, 41, "\xB3"});
    t.push_back({row, 80, "\xB3"});
  }
  return t;
}

TEST(ErrorImage, RightHalfMatchesTheLayoutCellForCell) {
  Cells s = decoded_image();
  // One larger than the screen each way, so that rows and columns counted from 1 index it
  // directly.
  bool listed[26][81] = {};
  for (const RowText& t : layout_texts()) {
    EXPECT_EQ(s.text(t.row, t.column, t.column + static_cast<int>(t.text.size()) - 1), t.text) << "row " << t.row;
    for (size_t i = 0; i < t.text.size(); ++i) listed[t.row][t.column + i] = true;
  }
  // Row 18: the request line, columns 43 to 78.
  std::string request = s.text(18, 43, 78);
  // Only the two marks at each end are pinned, columns 43-44 and 77-78. The whole line is then
  // marked as listed, so its wording can change without failing this test.
  EXPECT_EQ(request.substr(0, 2), "!\xAD");
  EXPECT_EQ(request.substr(34, 2), "\xAD!");
  for (int c = 43; c <= 78; ++c) listed[18][c] = true;

  // Row 3 is checked from column 37, which also keeps the cells to the left of the caption blank.
  for (int row = 3; row <= 20; ++row)
    for (int c = (row == 3 ? 37 : 41); c <= 80; ++c)
      if (!listed[row][c]) {
        EXPECT_EQ(s.ch(c, row), ' ') << "row " << row << " column " << c;
      }
  // Inside the box the background is black, and nothing blinks anywhere on the right.
  for (int row = 3; row <= 20; ++row)
    for (int c = 41; c <= 80; ++c) {
      EXPECT_FALSE(s.blink(c, row)) << "row " << row << " column " << c;
      // The inside only: the frame cells in columns 41 and 80 may have another background.
      if (row >= 6 && row <= 18 && c >= 42 && c <= 79) {
        EXPECT_EQ(s.bg(c, row), 0) << "row " << row << " column " << c;
      }
    }
}

// Brightness order of the frame colours: white, light grey, dark grey.
int shade_rank(int fg) { return fg == 15 ? 0 : fg == 7 ? 1 : fg == 8 ? 2 : -1; }

// White at both ends, dark grey in the middle, light grey between, never lighter towards the middle.
void expect_shaded_line(const std::vector<int>& fgs, const char* what) {
  SCOPED_TRACE(what);
  size_t n = fgs.size();
  ASSERT_GE(n, 5u);
  EXPECT_EQ(fgs.front(), 15);
  EXPECT_EQ(fgs.back(), 15);
  // For the 40 cells of the box top this is index 20, column 61; for the 13 rows of a side it is
  // index 6, row 12.
  EXPECT_EQ(fgs[n / 2], 8);
  for (int fg : fgs) EXPECT_NE(shade_rank(fg), -1) << fg;
  for (size_t i = 1; i <= n / 2; ++i) {
    // Both halves are walked from their end inwards. With 40 cells the last step, i = 20, compares
    // cells 19 and 20 in both directions, so the two middle cells must have the same shade.
    EXPECT_GE(shade_rank(fgs[i]), shade_rank(fgs[i - 1])) << i;
    EXPECT_GE(shade_rank(fgs[n - 1 - i]), shade_rank(fgs[n - i])) << i;
  }
  // The order check alone would accept a jump from white straight to dark grey, so light grey must
  // turn up in each half.
  bool grey_left = false, grey_right = false;
  for (size_t i = 0; i < n / 2; ++i) grey_left |= fgs[i] == 7;
  for (size_t i = n / 2; i < n; ++i) grey_right |= fgs[i] == 7;
  EXPECT_TRUE(grey_left && grey_right);
}

std::vector<int> row_colours(const Cells& s, int row, int from, int to) {
  std::vector<int> v;
  for (int c = from; c <= to; ++c) v.push_back(s.fg(c, row));
  return v;
}

TEST(ErrorImage, FrameLinesShadeFromWhiteEndsToDarkGreyMiddles) {
  Cells s = decoded_image();
  expect_shaded_line(row_colours(s, 4, 43, 78), "back frame top");
  expect_shaded_line(row_colours(s, 5, 41, 80), "box top");
  expect_shaded_line(row_colours(s, 19, 41, 80), "box bottom");
  expect_shaded_line(row_colours(s, 20, 43, 78), "back frame bottom");
  for (int c : {41, 80}) {
    std::vector<int> side;
    // The corners belong to rows 5 and 19 and are checked with the horizontal lines.
    for (int row = 6; row <= 18; ++row) side.push_back(s.fg(c, row));
    expect_shaded_line(side, c == 41 ? "left side" : "right side");
  }
}

// Words in the base colour, their first letter in one colour and the second in another.
void expect_word_colours(const Cells& s, int row, int from, int to, int first, int second, int rest) {
  // Letters seen so far in the current word; anything but a letter sets it back to 0. In "class of
  // error" the c is 13, the l is 5 and "ass" is 8, while "of" has only the two marked colours.
  int in_word = 0;
  for (int c = from; c <= to; ++c) {
    uint8_t ch = s.ch(c, row);
    if (std::isalpha(ch)) {
      int want = in_word == 0 ? first : in_word == 1 ? second : rest;
      EXPECT_EQ(s.fg(c, row), want) << "row " << row << " column " << c;
      ++in_word;
    } else {
      // The colour of a blank cannot be seen, so it is left unchecked; a colon or a mark must have
      // the base colour.
      if (ch != ' ') {
        EXPECT_EQ(s.fg(c, row), rest) << "row " << row << " column " << c;
      }
      in_word = 0;
    }
  }
}

TEST(ErrorImage, LabelsHeadingsAndRequestLineHaveTheirColours) {
  Cells s = decoded_image();
  for (int row : {8, 9, 15, 16}) expect_word_colours(s, row, 43, 58, 13, 5, 8);
  expect_word_colours(s, 10, 43, 53, 13, 5, 8);
  expect_word_colours(s, 18, 43, 78, 9, 1, 8);

  struct {
    // The columns of the two brackets: "[general info]" has 14 characters and so runs from 53 to
    // 66.
    int row, open, close;
  } headings[] = {{6, 53, 66}, {13, 53, 67}};
  for (const auto& h : headings) {
    EXPECT_EQ(s.fg(h.open, h.row), 8);
    EXPECT_EQ(s.fg(h.close, h.row), 8);
    for (int c = h.open + 1; c < h.close; ++c)
      if (s.ch(c, h.row) != ' ') {
        EXPECT_EQ(s.fg(c, h.row), 7) << "row " << h.row << " column " << c;
      }
  }
}

TEST(ErrorImage, CaptionShadesInwardsAndMarksItsOuterLetters) {
  Cells s = decoded_image();
  // Lines: columns 47-51 and 69-73, dark grey outside, light grey inside.
  std::vector<int> left = row_colours(s, 3, 47, 51), right = row_colours(s, 3, 69, 73);
  EXPECT_EQ(left.front(), 8);
  EXPECT_EQ(left.back(), 7);
  EXPECT_EQ(right.front(), 7);
  EXPECT_EQ(right.back(), 8);
  for (size_t i = 1; i < 5; ++i) {
    // Once light grey, the line stays so on its way in: 8 8 7 7 7 passes, 8 7 8 7 7 fails at i =
    // 2. The right line is read from its outer end, column 73.
    EXPECT_TRUE(left[i] == 7 || (left[i] == 8 && left[i - 1] == 8)) << i;
    EXPECT_TRUE(right[4 - i] == 7 || (right[4 - i] == 8 && right[5 - i] == 8)) << i;
  }
  EXPECT_EQ(s.fg(52, 3), 15);  // the arrows
  EXPECT_EQ(s.fg(68, 3), 15);
  // "Runtime error" from column 54 to 66.
  const int want[] = {13, 5, 15, 15, 15, 15, 15, -1, 15, 15, 15, 5, 13};
  // The -1 is the blank between the words, column 61, whose colour is not checked.
  for (int i = 0; i < 13; ++i)
    if (want[i] >= 0) {
      EXPECT_EQ(s.fg(54 + i, 3), want[i]) << "column " << 54 + i;
    }
}

// The error screen on the in-memory console.
struct ErrorScreen : ::testing::Test {
  console::MemoryConsole memory;
  void SetUp() override {
    // Must come before the writes below, which would otherwise not land in this test's console.
    console::use_memory_console(memory);
    console::break_check = false;
    // Something on the screen to be cleared first.
    for (int row = 1; row <= 25; ++row) {
      console::move_cursor(1, row);
      console::write_text("junk junk junk junk junk junk junk junk junk junk junk junk junk junk junk");
    }
  }
  void draw(const std::string& title, int16_t exit_code = 2, uint16_t segment = 0x1A2B, uint16_t offset = 0x00C0) {
    // Room for 60 characters, so the 45-character title arrives whole and the cut to 30 is the
    // drawing's own work.
    runtime::Str<60> t{};
    runtime::assign(t, title);
    errors::ErrorClassification e = errors::classify_error(exit_code);
    errors::draw_error_screen(t, exit_code, e.class_label, e.description, errors::hex_word(segment),
                              errors::hex_word(offset));
  }
  Cells screen() const {
    Cells s{};
    std::memcpy(s.bytes, console::text_buffer(), sizeof s.bytes);
    return s;
  }
};

TEST_F(ErrorScreen, TitleBarStartsAtItsColumnInFiveColourSteps) {
  struct {
    int title_length;
    // The bar is the title plus 12 cells, and its column is 60 less half that length, rounded
    // down: 7 characters give 19 cells and 60 - 9 = 51. At 30 characters it fills columns 39 to
    // 80, and a longer title is cut to fit.
    int column;
  } cases[] = {{0, 54}, {7, 51}, {30, 39}, {45, 39}};
  const std::string letters = "Torvane-abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title_length);
    // Puts the junk back, so each case has to clear the screen for itself.
    SetUp();
    std::string title = letters.substr(0, static_cast<size_t>(c.title_length));
    draw(title);
    Cells s = screen();
    std::string shown = title.substr(0, 30);
    std::string bar = repeat(H, 4) + "\xAF " + shown + " \xAE" + repeat(H, 4);
    int n = static_cast<int>(bar.size());
    EXPECT_EQ(s.text(2, c.column, c.column + n - 1), bar);
    for (int col = 37; col < c.column; ++col) EXPECT_EQ(s.ch(col, 2), ' ') << col;
    for (int col = c.column + n; col <= 80; ++col) EXPECT_EQ(s.ch(col, 2), ' ') << col;
    std::vector<int> want = {8, 8, 7, 7};
    // The arrows, the blanks beside them and the title: all but the four line cells at each end.
    for (int i = 0; i < n - 8; ++i) want.push_back(15);
    for (int fg : {7, 7, 8, 8}) want.push_back(fg);
    // The whole attribute is compared, which also demands a black background and no blink.
    for (int i = 0; i < n; ++i) EXPECT_EQ(s.attr(c.column + i, 2), want[static_cast<size_t>(i)]) << "cell " << i;
  }
}

TEST_F(ErrorScreen, ValuesInWhiteAtTheirPlacesOverTheImage) {
  draw("Torvane", 100, 0xBEEF, 0x0042);
  Cells s = screen();
  struct {
    int row, column;
    std::string text;
  } values[] = {
      {8, 60, "100"},
      {9, 60, "I/O ERROR      "},
      {11, 47, "Disk error, read past typed eof"},
      {15, 60, "BEEF"},
      {16, 60, "0042"},
  };
  bool overlaid[26][81] = {};
  for (const auto& v : values) {
    int n = static_cast<int>(v.text.size());
    EXPECT_EQ(s.text(v.row, v.column, v.column + n - 1), v.text) << "row " << v.row;
    for (int i = 0; i < n; ++i) {
      // The blanks that pad the class label must be white too, all 15 cells of it.
      EXPECT_EQ(s.attr(v.column + i, v.row), 15) << "row " << v.row;
      overlaid[v.row][v.column + i] = true;
    }
  }
  // Columns 51 to 69 hold the 19 cells of the bar for "Torvane"; another title needs other bounds.
  for (int c = 51; c <= 69; ++c) overlaid[2][c] = true;  // the title bar
  overlaid[21][1] = true;                                // the blank before the backspace
  // The longest description ends at column 77, inside the box.
  EXPECT_EQ(s.ch(78, 11), ' ');
  EXPECT_EQ(s.ch(80, 11), 0xB3);

  // Everything else is the image over the cleared screen.
  Cells image = decoded_image();
  for (int row = 1; row <= 25; ++row)
    for (int c = 1; c <= 80; ++c)
      if (!overlaid[row][c]) {
        ASSERT_EQ(s.ch(c, row), image.ch(c, row)) << "row " << row << " column " << c;
        ASSERT_EQ(s.attr(c, row), image.attr(c, row)) << "row " << row << " column " << c;
      }
  EXPECT_EQ(console::cursor_column(), 1);
  EXPECT_EQ(console::cursor_row(), 21);
}

TEST_F(ErrorScreen, NegativeExitCodeKeepsItsSign) {
  draw("", -5);
  Cells s = screen();
  // The third cell shows that nothing follows the number.
  EXPECT_EQ(s.text(8, 60, 62), "-5 ");
  EXPECT_EQ(s.text(9, 60, 74), "UNKNOWN ERROR  ");
  // This code has no description in words, so the number appears here a second time.
  EXPECT_EQ(s.text(11, 47, 49), "-5 ");
  EXPECT_EQ(console::cursor_column(), 1);
  EXPECT_EQ(console::cursor_row(), 21);
}

}  // namespace
