/*
 * Checks the record code without files or a console: the time text, the layout of a last-caller
 * record, the joining of data path and file name, and the two counters. Records are compared as
 * bytes at fixed offsets, because the BBS files hold these same bytes.
 */
#include "logon/records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/bbs_fixture.h"

namespace {

// Hours 0 and 12 both print as 12, with a and p telling them apart; 13 becomes 01, with its
// leading zero.
TEST(TimeStamp, TwelveHourClock) {
  struct Case { uint16_t h, m; const char* text; } cases[] = {
      {0, 7, "12:07a"},  {9, 5, "09:05a"},  {11, 59, "11:59a"}, {12, 30, "12:30p"},
      {13, 0, "01:00p"}, {23, 45, "11:45p"}, {0, 0, "12:00a"},  {12, 0, "12:00p"},
  };
  for (const auto& c : cases) {
    runtime::Str<8> s{};
    // The filler shows that time_stamp sets the length and the text itself and does not rely on a
    // zeroed target.
    std::memset(&s, 0xEE, sizeof s);
    logon::time_stamp(c.h, c.m, s);
    EXPECT_EQ(s.view(), c.text);
    EXPECT_EQ(s.length, 6);
  }
}

TEST(Compose, TorvaneRecordByteForByte) {
  logon::LastCallerRecord r;
  // Filled with 0xAA so that a byte compose_last_caller forgets to set differs from the expected
  // zero.
  std::memset(&r, 0xAA, sizeof r);
  logon::compose_last_caller(r, {"Sysop", "Home", 13, 5, 3, 0});
  std::string expected(92, '\0');
  // Each text is a length byte followed by a field of fixed width: the name's length is at 4 with
  // its 36 characters from 5, the location's at 43 with its 30 from 44.
  expected[4] = 5;
  expected.replace(5, 5, "Sysop");
  expected[41] = 1;
  expected[43] = 4;
  expected.replace(44, 4, "Home");
  expected[74] = 5;
  expected.replace(75, 5, "LoCaL");
  expected[80] = 6;
  expected.replace(81, 6, "01:05p");
  expected[89] = 3;
  expected[91] = 0;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r), 92), expected);
}

TEST(Compose, TextsAreCutToTheirFields) {
  struct Case { size_t name_length, location_length, stored_name, stored_location; } cases[] = {
      {36, 30, 36, 30}, {37, 31, 36, 30}, {40, 31, 36, 30}, {0, 0, 0, 0}, {1, 29, 1, 29},
  };
  for (const auto& c : cases) {
    std::string name(c.name_length, 'N'), location(c.location_length, 'L');
    logon::LastCallerRecord r;
    logon::compose_last_caller(r, {name, location, 0, 0, 0, 0});
    EXPECT_EQ(r.caller_name.length, c.stored_name);
    EXPECT_EQ(r.location.length, c.stored_location);
    EXPECT_EQ(r.caller_name.view(), name.substr(0, c.stored_name));
    // The field's bytes after the text stay zero.
    for (size_t i = c.stored_name; i < 36; ++i) ASSERT_EQ(r.caller_name.chars[i], 0);
    for (size_t i = c.stored_location; i < 30; ++i) ASSERT_EQ(r.location.chars[i], 0);
  }
}

// The joined name may have 255 characters: 244 + 11 passes, 245 + 11 = 256 is refused. The last
// path is cut after five characters, so it ends in a zero byte, and that is refused as well.
TEST(DataFileName, JoinsWithoutASeparator) {
  struct Case { std::string path; const char* file; bool ok; std::string name; } cases[] = {
      {"C:\\BBS\\DATA\\", "history.dat", true, "C:\\BBS\\DATA\\history.dat"},
      {"C:\\BBS\\DATA", "laston.dat", true, "C:\\BBS\\DATAlaston.dat"},
      {"", "laston.dat", true, "laston.dat"},
      {std::string(244, 'p'), "history.dat", true, std::string(244, 'p') + "history.dat"},
      {std::string(245, 'p'), "history.dat", false, ""},
      {std::string(255, 'p'), "laston.dat", false, ""},
      {std::string("C:\\B\0\\", 5), "laston.dat", false, ""},
  };
  for (const auto& c : cases) {
    logon::SystemRecord sys;
    std::string bytes = testing_support::system_record(c.path, 0);
    std::memcpy(sys.bytes, bytes.data(), sizeof sys.bytes);
    runtime::Text name{};
    EXPECT_EQ(logon::data_file_name(sys, c.file, name), c.ok) << c.path.size();
    // A refused join has to leave the name empty, with no part of the path in it.
    EXPECT_EQ(std::string(name.view()), c.name);
  }
}

TEST(Counters, LittleEndianAtTheirOffsets) {
  logon::SystemRecord sys{};
  // Four different bytes, so a swapped order cannot go unnoticed: the lowest, 04, goes to 5902 and
  // the highest, 01, to 5905.
  logon::set_system_counter(sys, 0x01020304);
  EXPECT_EQ(sys.bytes[5902], 0x04);
  EXPECT_EQ(sys.bytes[5905], 0x01);
  EXPECT_EQ(logon::system_counter(sys), 0x01020304u);
  logon::HistoryRecord h{};
  logon::set_day_counter(h, 0xABCD);
  EXPECT_EQ(h.bytes[21], 0xCD);
  EXPECT_EQ(h.bytes[22], 0xAB);
  EXPECT_EQ(logon::day_counter(h), 0xABCD);
}

}  // namespace
