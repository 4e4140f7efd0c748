/*
 * Checks the length-counted strings: storing and joining cut to the capacity, and numbers are
 * appended as decimal text.
 */
#include "runtime/pstring.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Str, StoringCutsToTheCapacity) {
  runtime::Str<5> s{};
  runtime::assign(s, "LoCaL and more");
  EXPECT_EQ(s.length, 5);
  EXPECT_EQ(s.view(), "LoCaL");
  runtime::assign(s, "");
  EXPECT_EQ(s.length, 0);
}

// 200 + 100 characters exceed 255, so only 55 of the b's fit.
TEST(Str, JoiningCutsTo255) {
  runtime::Text t{};
  runtime::assign(t, std::string(200, 'a'));
  runtime::concat(t, std::string(100, 'b'));
  EXPECT_EQ(t.length, 255);
  EXPECT_EQ(t.view(), std::string(200, 'a') + std::string(55, 'b'));
}

// "12:0" leaves room for four of the eight characters, so "7a a" is taken.
TEST(Str, JoiningIntoASmallStringCutsToItsCapacity) {
  runtime::Str<8> s{};
  runtime::assign(s, "12:0");
  runtime::concat(s, "7a and on");
  EXPECT_EQ(s.view(), "12:07a a");
}

TEST(Str, Decimal) {
  struct Case { long value; const char* text; } cases[] = {{0, "0"}, {7, "7"}, {-1, "-1"}, {65535, "65535"}, {-32768, "-32768"}};
  for (const auto& c : cases) {
    runtime::Text t{};
    runtime::concat_decimal(t, c.value);
    EXPECT_EQ(t.view(), c.text);
  }
}

}  // namespace
