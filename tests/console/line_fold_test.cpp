// The fold of a line for a terminal's width: at spaces, the last column free, the rows after the
// first indented; characters counted as the encoding carries them.
#include "console/line_fold.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One line to fold and the exact bytes expected back, the closing newline included in both.
struct FoldCase {
  const char* name;
  std::string line;
  int columns;
  console::OutputEncoding encoding;
  std::string folded;
};

// With 20 columns a row holds 19 characters: 15 letters, a space and "bcde" make 20 and fold,
// while 14 letters make 19 and stay. A fold replaces the space with a newline and two spaces, and
// that indent counts towards the next row's width.
TEST(LineFold, FoldsAtSpacesBeforeTheLastColumn) {
  const FoldCase cases[] = {
      {"fits", "ab cd\n", 20, console::encoding_utf8, "ab cd\n"},
      {"one column short of the edge", std::string(19, 'a') + "\n", 20, console::encoding_utf8,
       std::string(19, 'a') + "\n"},
      {"a word that would reach the last column", std::string(15, 'a') + " bcde\n", 20, console::encoding_utf8,
       std::string(15, 'a') + "\n  bcde\n"},
      {"a word that just fits", std::string(14, 'a') + " bcde\n", 20, console::encoding_utf8,
       std::string(14, 'a') + " bcde\n"},
      {"every row indented", "aaaa bbbb cccc dddd eeee ffff gggg hhhh\n", 20, console::encoding_utf8,
       "aaaa bbbb cccc dddd\n  eeee ffff gggg\n  hhhh\n"},
      {"a word longer than a row stands alone", "ab " + std::string(30, 'x') + " cd\n", 20, console::encoding_utf8,
       "ab\n  " + std::string(30, 'x') + "\n  cd\n"},
      // Three bytes of UTF-8 are one column; as CP437 bytes each is one.
      {"UTF-8 letters are one column each", std::string(15, 'a') + " \xE2\x94\x9C\xE2\x94\x9C\xE2\x94\x9C\n", 20,
       console::encoding_utf8, std::string(15, 'a') + " \xE2\x94\x9C\xE2\x94\x9C\xE2\x94\x9C\n"},
      {"CP437 bytes are one column each", std::string(15, 'a') + " \xC3\xC3\xC3\xC3\n", 20, console::encoding_cp437,
       std::string(15, 'a') + "\n  \xC3\xC3\xC3\xC3\n"},
      {"too narrow to fold in", "aaaa bbbb cccc dddd eeee\n", 10, console::encoding_utf8, "aaaa bbbb cccc dddd eeee\n"},
  };
  for (const FoldCase& c : cases) {
    SCOPED_TRACE(c.name);
    char out[256];
    size_t n = console::fold_line(c.line.data(), c.line.size(), c.columns, c.encoding, out, sizeof out);
    // The text is taken by its returned length, not up to a NUL.
    EXPECT_EQ(std::string(out, n), c.folded);
  }
}

// The line is 30 bytes with its newline, exactly the size of out. At 20 columns one fold turns a
// space into three bytes, so 32 are needed and the result is 0, not a cut line. At 80 nothing
// folds and all 30 bytes fit, which leaves no room for a closing NUL.
TEST(LineFold, ALineThatDoesNotFitTheRoomGivesNothing) {
  std::string line = "aaaa bbbb cccc dddd eeee ffff\n";
  char out[30];
  EXPECT_EQ(console::fold_line(line.data(), line.size(), 20, console::encoding_utf8, out, sizeof out), 0u);
  EXPECT_EQ(console::fold_line(line.data(), line.size(), 80, console::encoding_utf8, out, sizeof out), line.size());
}

}  // namespace
