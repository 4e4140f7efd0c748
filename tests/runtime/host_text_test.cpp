/*
 * Checks how host text is made printable: control bytes and malformed UTF-8 come out as C-style
 * escapes, while other characters pass unchanged. The tests of the general form go mostly through
 * one helper, which also checks the terminating NUL. The ASCII form is called directly with its
 * own table, since it escapes valid UTF-8 as well. Both return the length without the NUL and drop
 * whatever does not fit whole.
 */
#include "runtime/host_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The buffer starts full of '#', so the NUL found at the returned length must have been written by
// the call.
std::string escaped(const std::string& text, size_t out_size = 4096) {
  std::string out(out_size, '#');
  size_t n = runtime::escape_host_text(text.data(), text.size(), out.data(), out.size());
  EXPECT_EQ(out[n], '\0');
  return out.substr(0, n);
}

TEST(HostText, ControlsAndBadBytesBecomeEscapesAndTheRestPasses) {
  struct Case {
    const char* name;
    // A std::string, so that a row can carry a NUL inside its text by giving the length.
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain", "/srv/bbs/RG DATA/laston.dat", "/srv/bbs/RG DATA/laston.dat"},
      {"a Windows path", "C:\\BBS\\DATA\\", "C:\\BBS\\DATA\\"},
      {"letters of C", std::string("\a\b\t\n\v\f\r", 7), "\\a\\b\\t\\n\\v\\f\\r"},
      {"other C0, NUL among them", std::string("\x01\x1b\x1f\0x", 5), "\\001\\033\\037\\000x"},
      {"DEL", "a\x7f", "a\\177"},
      {"title sequence", "\x1b]0;owned\x07", "\\033]0;owned\\a"},
      {"a forged line", "dir\nverdict: fine", "dir\\nverdict: fine"},
      {"raw C1 bytes", "\x80\x9b\x9f", "\\200\\233\\237"},
      {"C1 in UTF-8", "\xc2\x80|\xc2\x9b|\xc2\x9f", "\\302\\200|\\302\\233|\\302\\237"},
      {"first printable after C1", "\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9"},
      {"three and four bytes", "\xe2\x82\xac \xf0\x9f\x98\x80", "\xe2\x82\xac \xf0\x9f\x98\x80"},
      {"Latin-1 bytes", "caf\xe9 \xff", "caf\\351 \\377"},
      {"overlong slash", "\xc0\xaf", "\\300\\257"},
      {"overlong three", "\xe0\x80\xaf", "\\340\\200\\257"},
      {"surrogate", "\xed\xa0\x80", "\\355\\240\\200"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\\364\\220\\200\\200"},
      {"cut short at the end", "ok\xe2\x82", "ok\\342\\202"},
      {"cut short by a control", "\xe2\x82\n", "\\342\\202\\n"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(escaped(c.text), c.shown) << c.name;
}

// A small buffer keeps whole characters and whole escapes, and always its NUL.
TEST(HostText, WhatDoesNotFitIsLeftOffWhole) {
  EXPECT_EQ(escaped("ab\x1b", 5), "ab");          // "\033" needs 4 more
  EXPECT_EQ(escaped("ab\x1b", 7), "ab\\033");
  EXPECT_EQ(escaped("a\xe2\x82\xac", 4), "a");     // the euro sign needs 3
  // One escape would fit in 8 (1 + 4 + NUL = 6), but the pair needs 1 + 8 + NUL = 10, so neither
  // is written.
  EXPECT_EQ(escaped("a\xc2\x9b", 8), "a");         // both escapes of a C1 character, or neither
  EXPECT_EQ(escaped("abc", 1), "");
  char small[1] = {'#'};
  EXPECT_EQ(runtime::escape_host_text("x", small, sizeof small), 0u);
  EXPECT_EQ(small[0], '\0');
}

TEST(HostText, RoomForTheWorstCase) {
  // A lone 0x9B is malformed and becomes four characters, so 300 bytes give 1200, and the room
  // must also hold the NUL.
  std::string worst(300, '\x9b');
  EXPECT_EQ(escaped(worst, runtime::host_text_room(worst.size())).size(), 4 * worst.size());
}

// For a CP437 terminal every byte above 0x7F is escaped too, valid UTF-8 included: what comes out
// is printable ASCII, which means the same in both encodings.
TEST(HostText, ForACp437TerminalOnlyPrintableAsciiPasses) {
  struct Case {
    const char* name;
    const char* text;
    const char* shown;
  } cases[] = {
      {"plain", "/srv/bbs/RG DATA/laston.dat", "/srv/bbs/RG DATA/laston.dat"},
      {"UTF-8 letters", "/srv/b\xc3\xa4r/\xe2\x82\xac", "/srv/b\\303\\244r/\\342\\202\\254"},
      {"Latin-1 byte", "caf\xe9", "caf\\351"},
      {"C0 and DEL", "a\x1b[2J\n\x7f", "a\\033[2J\\n\\177"},
      {"C1", "\x9b\xc2\x9b", "\\233\\302\\233"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    char out[256];
    size_t n = runtime::escape_host_text_ascii(c.text, out, sizeof out);
    EXPECT_EQ(std::string(out, n), c.shown) << c.name;
    EXPECT_EQ(out[n], '\0') << c.name;
  }
  // "ab" and one escape fill all 6 bytes and leave no place for the NUL, so the output stops after
  // "ab".
  char small[6];
  EXPECT_EQ(std::string(small, runtime::escape_host_text_ascii("ab\xc3\xa4", small, sizeof small)), "ab")
      << "an escape fits whole or not at all";
}

}  // namespace
