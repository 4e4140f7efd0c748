#include "runtime/ascii_case.h"

#include <gtest/gtest.h>

namespace {

// Only A to Z fold: CP437's letters (0x80 'Ç', 0x8E 'Ä') and UTF-8's bytes are no ASCII letters.
TEST(AsciiCase, OnlyTheAsciiCapitalsFold) {
  for (int b = 0; b < 256; ++b) {
    uint8_t want = b >= 'A' && b <= 'Z' ? static_cast<uint8_t>(b + 32) : static_cast<uint8_t>(b);
    EXPECT_EQ(runtime::ascii_lower(static_cast<uint8_t>(b)), want) << b;
    EXPECT_EQ(static_cast<uint8_t>(runtime::ascii_lower(static_cast<char>(b))), want) << b;
  }
}

TEST(AsciiCase, SameInAnyCase) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"LASTON.DAT", "laston.dat", true},  {"Laston.Dat", "lASTON.dAT", true}, {"", "", true},
      {"laston.dat", "laston.da", false},  {"laston.da", "laston.dat", false}, {"@", "`", false},
      {"[", "{", false},                   {"\x8e", "\x84", false},            {"\xc3\x84", "\xc3\xa4", false},
  };
  for (const Case& c : cases) EXPECT_EQ(runtime::same_in_any_case(c.a, c.b), c.same) << c.a << " " << c.b;
  // By a count of bytes: what follows them is not looked at, and a shorter text differs.
  EXPECT_TRUE(runtime::same_in_any_case("DATA\\X", "data/y", 4));
  EXPECT_FALSE(runtime::same_in_any_case("DATA", "dat", 4));
  EXPECT_TRUE(runtime::same_in_any_case("x", "y", 0));
}

}  // namespace
