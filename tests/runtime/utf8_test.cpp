#include "runtime/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every place that asks whether bytes are UTF-8 asks this: the escapes of host text, the setup
// file's UTF-8 note and the wait notice's glyphs.
TEST(Utf8, OnlyStrictFormsAreCharacters) {
  struct Case {
    const char* name;
    std::string bytes;
    size_t length;  // of the character at the first byte, 0 for none
  } cases[] = {
      {"ASCII", "A", 1},
      {"NUL", std::string(1, '\0'), 1},
      {"DEL", "\x7f", 1},
      {"two bytes, lowest", "\xc2\x80", 2},
      {"two bytes, highest", "\xdf\xbf", 2},
      {"three bytes, lowest", "\xe0\xa0\x80", 3},
      {"the euro sign", "\xe2\x82\xac", 3},
      {"last before the surrogates", "\xed\x9f\xbf", 3},
      {"first after the surrogates", "\xee\x80\x80", 3},
      {"three bytes, highest", "\xef\xbf\xbf", 3},
      {"four bytes, lowest", "\xf0\x90\x80\x80", 4},
      {"an emoji", "\xf0\x9f\x98\x80", 4},
      {"U+10FFFF", "\xf4\x8f\xbf\xbf", 4},
      {"only the first character counts", "\xc3\xa9\xff", 2},
      {"stray continuation", "\x80", 0},
      {"stray last continuation", "\xbf", 0},
      {"overlong two, C0", "\xc0\xaf", 0},
      {"overlong two, C1", "\xc1\xbf", 0},
      {"overlong three", "\xe0\x80\xaf", 0},
      {"overlong three, highest", "\xe0\x9f\xbf", 0},
      {"overlong four", "\xf0\x80\x80\xaf", 0},
      {"overlong four, highest", "\xf0\x8f\xbf\xbf", 0},
      {"first surrogate", "\xed\xa0\x80", 0},
      {"last high surrogate", "\xed\xaf\xbf", 0},
      {"first low surrogate", "\xed\xb0\x80", 0},
      {"last surrogate", "\xed\xbf\xbf", 0},
      {"past U+10FFFF", "\xf4\x90\x80\x80", 0},
      {"F5 lead", "\xf5\x80\x80\x80", 0},
      {"FF", "\xff", 0},
      {"two cut short", "\xc3", 0},
      {"three cut short", "\xe2\x82", 0},
      {"four cut short", "\xf0\x9f\x98", 0},
      {"three, ASCII in the middle", "\xe2" "A" "\xac", 0},
      {"three, ASCII last", "\xe2\x82" "A", 0},
      {"four, a lead in the middle", "\xf0\x9f\xc3\xa9", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runtime::utf8_length(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.length)
        << c.name;
  }
}

// The length given bounds the look: a character whose last bytes lie past it is cut short.
TEST(Utf8, LooksNoFurtherThanTheLengthGiven) {
  const uint8_t euro[] = {0xe2, 0x82, 0xac};
  EXPECT_EQ(runtime::utf8_length(euro, 3), 3u);
  EXPECT_EQ(runtime::utf8_length(euro, 2), 0u);
  EXPECT_EQ(runtime::utf8_length(euro, 1), 0u);
}

}  // namespace
