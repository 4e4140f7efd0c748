/*
 * Checks how an int16_t error code becomes a class label, a description and the two joined into
 * one line, and how a 16-bit word becomes hex digits. A hand-written table pins labels and texts
 * at the edges of the classes; two further tests run through the whole int16_t range, one for the
 * shape of the line, one for the descriptions against a second table. The wanted texts are spelled
 * out here, not fetched from the code under test, so a change of wording there needs the same
 * change here, for some codes in both tables.
 */
#include "errors/error_classes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

struct ClassCase {
  int16_t code;
  // Written with its trailing blanks, as the comparison is exact: "DOS ERROR" has 9 characters and
  // takes 6 blanks to reach 15.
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
  // The counter has to be wider than int16_t: a 16-bit one could never pass 32767, so the loop
  // would not end.
  for (int code = -32768; code <= 32767; ++code) {
    errors::ErrorClassification e = errors::classify_error(static_cast<int16_t>(code));
    // A wrong length stops the test at the first bad code; going on could report up to 65536
    // failures.
    ASSERT_EQ(e.class_label.length, 15) << code;
    ASSERT_NE(e.class_label.chars[0], ' ') << code;
    // Cutting 15 characters off the line must leave the description alone, with no extra
    // separator.
    ASSERT_EQ(e.error_line.view().substr(15), e.description.view()) << code;
  }
}

// Every entry of the description table, in words; any other code is described by its number.
const std::pair<int16_t, const char*> table[] = {
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Bad file handle"},
    {12, "Bad file access code"},
    {15, "Bad drive number"},
    {16, "Can't remove current dir"},
    {17, "Can't rename across drives"},
    {100, "Disk error, read past typed eof"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Bad numeric format"},
    {150, "Disk is write-protected"},
    {151, "Unknown diskette unit"},
    {152, "Drive not ready"},
    {153, "Unknown command"},
    {154, "CRC error in data"},
    {155, "Bad drive req structure length"},
    {156, "Disk seek error"},
    {157, "Unknown diskette type"},
    {158, "Sector not found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {200, "Division by zero"},
    {201, "Range check"},
    {202, "Stack overflow"},
    {203, "Heap overflow (Out of Memory)"},
    {204, "Bad pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Bad floating point operation"},
};

TEST(ClassifyError, DescribesTheTableCodesInWordsAndAllOthersByNumber) {
  for (int code = -32768; code <= 32767; ++code) {
    // The number is the default and a table entry replaces it: 2 ends as "File not found", 7 stays
    // "7" and -5 stays "-5".
    std::string want = std::to_string(code);
    for (const auto& entry : table)
      if (entry.first == code) want = entry.second;
    ASSERT_EQ(errors::classify_error(static_cast<int16_t>(code)).description.view(), want) << code;
  }
}

TEST(HexWord, WritesFourUpperCaseDigitsWithLeadingZeros) {
  struct {
    uint16_t word;
    const char* hex;
  } cases[] = {{0, "0000"}, {0x0FFF, "0FFF"}, {0xFFFF, "FFFF"}, {0x00AB, "00AB"}, {0x1234, "1234"}, {0xC0DE, "C0DE"}};
  // The failure note prints the word in decimal, so 0x0FFF shows up as 4095.
  for (const auto& c : cases) EXPECT_EQ(errors::hex_word(c.word).view(), c.hex) << c.word;
}

}  // namespace
