#include "errors/error_classes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ClassCase {
  int16_t code;
  const char* label;
  const char* description;
};

// The range bounds, codes with and without a table entry, and the signed cases.
const ClassCase class_cases[] = {
    {2, "DOS ERROR      ", "File not found"},
    {1, "DOS ERROR      ", "1"},
    {7, "DOS ERROR      ", "7"},
    {17, "DOS ERROR      ", "Can't rename across drives"},
    {99, "DOS ERROR      ", "99"},
    {100, "I/O ERROR      ", "Disk error, read past typed eof"},
    {105, "I/O ERROR      ", "File not open for output"},
    {106, "I/O ERROR      ", "Bad numeric format"},
    {107, "I/O ERROR      ", "107"},
    {149, "I/O ERROR      ", "149"},
    {150, "CRITICAL ERROR ", "Disk is write-protected"},
    {155, "CRITICAL ERROR ", "Bad drive req structure length"},
    {162, "CRITICAL ERROR ", "Hardware failure"},
    {163, "CRITICAL ERROR ", "163"},
    {199, "CRITICAL ERROR ", "199"},
    {200, "FATAL ERROR    ", "Division by zero"},
    {203, "FATAL ERROR    ", "Heap overflow (Out of Memory)"},
    {207, "FATAL ERROR    ", "Bad floating point operation"},
    {208, "FATAL ERROR    ", "208"},
    {249, "FATAL ERROR    ", "249"},
    {250, "UNKNOWN ERROR  ", "250"},
    {255, "UNKNOWN ERROR  ", "255"},
    {0, "UNKNOWN ERROR  ", "0"},
    {-1, "UNKNOWN ERROR  ", "-1"},
    {-2, "UNKNOWN ERROR  ", "-2"},
    {-100, "UNKNOWN ERROR  ", "-100"},
    {-32768, "UNKNOWN ERROR  ", "-32768"},
    {32767, "UNKNOWN ERROR  ", "32767"},
};

TEST(ClassifyError, GivesLabelDescriptionAndLineForEachCase) {
  for (const ClassCase& c : class_cases) {
    errors::ErrorClassification e = errors::classify_error(c.code);
    EXPECT_EQ(e.class_label.view(), c.label) << c.code;
    EXPECT_EQ(e.description.view(), c.description) << c.code;
    EXPECT_EQ(e.error_line.view(), std::string(c.label) + c.description) << c.code;
  }
}

// Every label is 15 characters, so the description always starts at the sixteenth.
TEST(ClassifyError, LabelIsFifteenCharactersForEveryCode) {
  for (int code = -32768; code <= 32767; ++code) {
    errors::ErrorClassification e = errors::classify_error(static_cast<int16_t>(code));
    ASSERT_EQ(e.class_label.length, 15) << code;
    ASSERT_NE(e.class_label.chars[0], ' ') << code;
    ASSERT_EQ(e.error_line.view().substr(15), e.description.view()) << code;
  }
}

// The whole table: 37 codes described in words, all others by their number.
TEST(ClassifyError, DescribesExactlyTheThirtySevenTableCodesInWords) {
  int in_words = 0;
  for (int code = -300; code <= 300; ++code) {
    errors::ErrorClassification e = errors::classify_error(static_cast<int16_t>(code));
    std::string number = std::to_string(code);
    if (e.description.view() != number) {
      ++in_words;
      EXPECT_LE(e.description.length, 31) << code;
      EXPECT_GE(code, 2) << code;
    }
  }
  EXPECT_EQ(in_words, 37);
}

TEST(HexWord, WritesFourUpperCaseDigitsWithLeadingZeros) {
  struct {
    uint16_t word;
    const char* hex;
  } cases[] = {{0, "0000"}, {0x0FFF, "0FFF"}, {0xFFFF, "FFFF"}, {0x00AB, "00AB"}, {0x1234, "1234"}, {0xC0DE, "C0DE"}};
  for (const auto& c : cases) EXPECT_EQ(errors::hex_word(c.word).view(), c.hex) << c.word;
}

}  // namespace
