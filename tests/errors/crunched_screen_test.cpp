#include "errors/crunched_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr size_t screen_size = 4000;
constexpr size_t guard_size = 64;
constexpr uint8_t guard_byte = 0xA5;
constexpr uint8_t fill_char = '.';
constexpr uint8_t fill_attr = 0x5A;

// A screen buffer between two guard zones; every cell starts as a recognisable filler.
struct GuardedScreen : ::testing::Test {
  uint8_t memory[guard_size + screen_size + guard_size];
  uint8_t* screen = memory + guard_size;

  void SetUp() override {
    std::memset(memory, guard_byte, sizeof memory);
    for (size_t i = 0; i < screen_size; i += 2) {
      screen[i] = fill_char;
      screen[i + 1] = fill_attr;
    }
  }

  // Decodes from a heap copy of exactly the image's length, so a read past it is a fault.
  void decode(const std::vector<uint8_t>& image, size_t destination = 0, size_t buffer_size = screen_size) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[image.size() + 1]);
    if (!image.empty()) std::memcpy(copy.get(), image.data(), image.size());
    errors::decode_crunched_screen(copy.get(), image.size(), screen, buffer_size, destination);
  }

  uint8_t ch(int column, int row) const { return screen[(row - 1) * 160 + (column - 1) * 2]; }
  uint8_t attr(int column, int row) const { return screen[(row - 1) * 160 + (column - 1) * 2 + 1]; }
  // Cell n counted from the top-left cell, from 0.
  uint8_t ch_n(size_t n) const { return screen[n * 2]; }
  uint8_t attr_n(size_t n) const { return screen[n * 2 + 1]; }

  bool guards_intact() const {
    for (size_t i = 0; i < guard_size; ++i)
      if (memory[i] != guard_byte || memory[guard_size + screen_size + i] != guard_byte) return false;
    return true;
  }
  size_t cells_changed() const {
    size_t n = 0;
    for (size_t i = 0; i < screen_size; i += 2)
      if (screen[i] != fill_char || screen[i + 1] != fill_attr) ++n;
    return n;
  }
};

TEST_F(GuardedScreen, RunCountZeroWritesOneCellAndCount255Writes256) {
  decode({0x0C, 26, 0, 'x'});
  EXPECT_EQ(ch_n(0), 'x');
  EXPECT_EQ(attr_n(0), 0x0C);
  EXPECT_EQ(cells_changed(), 1u);

  SetUp();
  decode({0x0C, 26, 255, 'y'});
  for (size_t n = 0; n < 256; ++n) ASSERT_EQ(ch_n(n), 'y') << n;
  EXPECT_EQ(ch_n(256), fill_char);
  EXPECT_EQ(cells_changed(), 256u);
  EXPECT_EQ(ch(16, 4), 'y');  // the run goes on across rows: 3 x 80 + 16
  EXPECT_EQ(ch(17, 4), fill_char);

  SetUp();
  decode({0x0C, 25, 0, 25, 255, 'z'});
  for (size_t n = 0; n < 257; ++n) ASSERT_EQ(ch_n(n), ' ') << n;
  EXPECT_EQ(attr_n(256), 0x0C);
  EXPECT_EQ(ch_n(257), 'z');
  EXPECT_EQ(cells_changed(), 258u);
}

TEST_F(GuardedScreen, CodesTwentyEightToThirtyOneChangeNothingAndTakeNoOperand) {
  decode({0x09, 28, 'A', 29, 'B', 30, 31, 'C', 28});
  EXPECT_EQ(ch_n(0), 'A');
  EXPECT_EQ(ch_n(1), 'B');
  EXPECT_EQ(ch_n(2), 'C');
  for (size_t n = 0; n < 3; ++n) EXPECT_EQ(attr_n(n), 0x09);
  EXPECT_EQ(cells_changed(), 3u);
}

TEST_F(GuardedScreen, BlinkCodeFlipsAndTwiceRestores) {
  decode({0x05, 0x12, 27, 'X', 27, 'Y', 27, 27, 'Z'});
  EXPECT_EQ(attr_n(0), 0xA5);
  EXPECT_EQ(attr_n(1), 0x25);
  EXPECT_EQ(attr_n(2), 0x25);
}

TEST_F(GuardedScreen, ColourCodesKeepTheOtherBits) {
  // Starts black on black; blink on, then each code changes only its own bits.
  decode({'a', 27, 0x0E, 'b', 0x13, 'c', 0x17, 'd', 0x02, 'e', 0x10, 'f', 0x0F, 'g'});
  EXPECT_EQ(attr_n(0), 0x00);
  EXPECT_EQ(attr_n(1), 0x8E);
  EXPECT_EQ(attr_n(2), 0xBE);
  EXPECT_EQ(attr_n(3), 0xFE);
  EXPECT_EQ(attr_n(4), 0xF2);
  EXPECT_EQ(attr_n(5), 0x82);
  EXPECT_EQ(attr_n(6), 0x8F);
}

TEST_F(GuardedScreen, LineAdvanceGoesBelowTheLineStart) {
  // A row of exactly 80 cells: the next row follows without an empty one.
  decode({0x07, 26, 79, '#', 24, 'Z'});
  EXPECT_EQ(ch(80, 1), '#');
  EXPECT_EQ(ch(1, 2), 'Z');
  EXPECT_EQ(ch(2, 2), fill_char);
  EXPECT_EQ(cells_changed(), 81u);

  // A line that ran on into the next row: the advance still goes to the row below its start.
  SetUp();
  decode({0x07, 26, 99, '#', 24, 'Z', 24, 24, 'W'});
  EXPECT_EQ(ch(1, 2), 'Z');
  EXPECT_EQ(ch(2, 2), '#');
  EXPECT_EQ(ch(20, 2), '#');
  EXPECT_EQ(ch(1, 4), 'W');
  EXPECT_EQ(cells_changed(), 101u);
}

TEST_F(GuardedScreen, StartsAtTheDestinationCell) {
  size_t destination = (3 - 1) * 160 + (5 - 1) * 2;  // row 3, column 5
  decode({0x0B, 'p', 'q', 24, 'r'}, destination);
  EXPECT_EQ(ch(5, 3), 'p');
  EXPECT_EQ(ch(6, 3), 'q');
  EXPECT_EQ(ch(5, 4), 'r');
  EXPECT_EQ(attr(5, 4), 0x0B);
  EXPECT_EQ(cells_changed(), 3u);
}

TEST_F(GuardedScreen, EmptyImageWritesNothing) {
  decode({});
  uint8_t bytes[] = {'A', 'B'};
  errors::decode_crunched_screen(bytes, 0, screen, screen_size, 0);
  EXPECT_EQ(cells_changed(), 0u);
  EXPECT_TRUE(guards_intact());
}

TEST_F(GuardedScreen, RunCodeWithoutItsOperandsEndsTheImage) {
  struct {
    std::vector<uint8_t> image;
    size_t written;
  } cases[] = {
      {{'A', 25}, 1},
      {{'A', 26}, 1},
      {{'A', 26, 7}, 1},
      {{26, 3, 'B', 25}, 4},
  };
  for (const auto& c : cases) {
    SetUp();
    decode(c.image);
    EXPECT_EQ(cells_changed(), c.written);
    EXPECT_TRUE(guards_intact());
  }
  EXPECT_EQ(ch_n(3), 'B');
}

TEST_F(GuardedScreen, ImagePastTheBufferEndIsClipped) {
  // From the last row: a long run, then more rows of cells below the screen.
  decode({0x0F, 26, 255, '@', 24, 'x', 'y', 24, 26, 255, '$'}, 24 * 160);
  for (int c = 1; c <= 80; ++c) ASSERT_EQ(ch(c, 25), '@') << c;
  EXPECT_EQ(cells_changed(), 80u);
  EXPECT_TRUE(guards_intact());

  // A destination beyond the buffer writes nothing at all.
  SetUp();
  decode({'x', 26, 255, '@', 24, 'y'}, screen_size + 10);
  EXPECT_EQ(cells_changed(), 0u);
  EXPECT_TRUE(guards_intact());

  // A buffer that ends inside a cell: that half cell is left alone.
  SetUp();
  decode({0x0F, 26, 10, '%'}, 0, 7);
  EXPECT_EQ(ch_n(0), '%');
  EXPECT_EQ(ch_n(2), '%');
  EXPECT_EQ(screen[6], fill_char);
  EXPECT_EQ(cells_changed(), 3u);
}

}  // namespace
