/*
 * Checks that colour_write turns pipe codes into attribute changes and prints all other text, and
 * that text_to_number gives 0 for text it can't take as a number. The fixture puts a memory
 * console behind the console calls, so the tests can read back characters, attributes and the
 * cursor. The attribute belongs to the console and outlasts a call.
 */
#include "console/colour_write.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "testkit/console_state.h"
#include "testkit/memory_device.h"
#include "tests/support/run_capture.h"

namespace {

using testing_support::screen_row;

struct ColourWrite : ::testing::Test {
  console::MemoryConsole m;
  void SetUp() override {
    console::use_memory_console(m);
    console::break_check = false;
  }
  // The characters written from column 1 of row 1 onwards.
  std::string written(size_t n) { return screen_row(1).substr(0, n); }
};

TEST_F(ColourWrite, TableOfTexts) {
  // Codes 00 to 15 set the foreground and clear blink; 16 to 31 set it with blink, so 30 gives 14
  // + 0x80 = 0x8E. B or b with 0 to 7 changes the background alone. Anything else is printed as it
  // stands, and a third digit is text: |035 prints 5.
  struct Case { std::string text; std::string shown; uint8_t attr_before; uint8_t attr_after; } cases[] = {
      {"", "", 0x07, 0x07},
      {"x", "x", 0x07, 0x07},
      {"ab", "ab", 0x07, 0x07},
      {"|0", "|0", 0x07, 0x07},
      {"|3", "|3", 0x07, 0x07},
      {"|03", "", 0x07, 0x03},
      {"ab|03", "ab", 0x07, 0x03},
      {"a|0", "a|0", 0x07, 0x07},
      {"|03|0", "|0", 0x07, 0x03},
      {"|035", "5", 0x07, 0x03},
      {"||03", "|", 0x07, 0x03},
      {"|B|03", "|B", 0x07, 0x03},
      {"|03|11", "", 0x07, 0x0B},
      {"|1110-05", "10-05", 0x07, 0x0B},
      {"|32", "|32", 0x07, 0x07},
      {"|39", "|39", 0x07, 0x07},
      {"|45", "|45", 0x07, 0x07},
      {"|30", "", 0x07, 0x8E},
      {"|31", "", 0x07, 0x8F},
      {"|B8", "|B8", 0x07, 0x07},
      {"|b5", "", 0x07, 0x57},
      {"|B5", "", 0x0E, 0x5E},
      {"|1a", "|1a", 0x07, 0x07},
      {"|x0", "|x0", 0x07, 0x07},
      {"|00", "", 0x87, 0x00},
      {"|16", "", 0x07, 0x80},
      {"|29", "", 0x07, 0x8D},
      {"|20|B4", "", 0x07, 0xC4},
      {"|B4|09", "", 0x07, 0x49},
      {"|B4|20", "", 0x07, 0xC4},
      {"ab|1", "ab|1", 0x07, 0x07},
  };
  for (const auto& c : cases) {
    console::use_memory_console(m);
    console::break_check = false;
    console::set_text_colour(c.attr_before & 0x0F);
    // The mask leaves out bit 7, which is blink and not part of the background.
    console::set_background((c.attr_before >> 4) & 7);
    // Adding 16 asks for blink: 0x87 is set as colour 23.
    if (c.attr_before & 0x80) console::set_text_colour((c.attr_before & 0x0F) + 16);
    console::colour_write(c.text);
    // Takes one column more than the text, which must still be blank, so a stray character shows.
    EXPECT_EQ(written(c.shown.size() + 1), c.shown + " ") << c.text;
    EXPECT_EQ(console::cursor_column(), static_cast<int>(c.shown.size()) + 1) << c.text;
    EXPECT_EQ(console::current_attribute(), c.attr_after) << c.text;
  }
}

TEST_F(ColourWrite, CharactersTakeTheColourInForceWhereTheyStand) {
  console::colour_write("|09a|04b|B1c");
  EXPECT_EQ(testing_support::attribute_at(1, 1), 0x09);
  EXPECT_EQ(testing_support::attribute_at(2, 1), 0x04);
  // 0x04 becomes 0x14, as the background code leaves the foreground alone.
  EXPECT_EQ(testing_support::attribute_at(3, 1), 0x14);
}

TEST_F(ColourWrite, TheAttributeStaysForPlainTextAfterwards) {
  console::colour_write("|14Yes");
  console::write_text("No");
  EXPECT_EQ(written(5), "YesNo");
  EXPECT_EQ(testing_support::attribute_at(5, 1), 0x0E);
}

TEST_F(ColourWrite, LineFormEndsTheLineAndScrollsOnRow25) {
  console::colour_write_line("");
  EXPECT_EQ(console::cursor_row(), 2);
  EXPECT_EQ(console::cursor_column(), 1);
  console::move_cursor(1, 25);
  console::colour_write_line("|05: ");
  // The line was written on row 25 and scrolled up by its own line end.
  EXPECT_EQ(screen_row(24).substr(0, 2), ": ");
  EXPECT_EQ(testing_support::attribute_at(1, 24), 0x05);
  EXPECT_EQ(console::cursor_row(), 25);
  EXPECT_EQ(console::cursor_column(), 1);
  EXPECT_EQ(screen_row(25), std::string(80, ' '));
  // The row scrolled in takes the attribute in force, not the default 0x07.
  EXPECT_EQ(testing_support::attribute_at(40, 25), 0x05);
}

TEST(TextToNumber, Values) {
  // One bad character spoils the whole text, so 1a gives 0 and not 1. A value past the int32_t
  // range gives 0 too.
  struct Case { const char* text; int32_t value; } cases[] = {
      {"0", 0}, {"9", 9}, {"42", 42}, {"-7", -7}, {"+3", 3}, {"", 0}, {"a", 0}, {"1a", 0},
      {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}, {"2147483648", 0}, {"-", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(console::text_to_number(c.text), c.value) << c.text;
}

}  // namespace
