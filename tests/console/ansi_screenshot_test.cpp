/*
 * Checks the ANSI text and the SAUCE trailer that ansi_from_cells builds from an 80 by 25 screen
 * of character and attribute bytes. A test clears a Cells buffer with blank, writes over parts of
 * it with put, and compares the output whole or after picture has cut off the trailer. The
 * clearing has to come first, because a new Cells holds indeterminate bytes.
 */
#include "tests/support/ansi_screenshot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/screen.h"
#include "tests/support/bbs_fixture.h"

namespace {

using console::cell_offset;
using testing_support::ansi_from_cells;

constexpr size_t sauce_bytes = 128;

struct Cells {
  uint8_t bytes[console::screen_bytes];
};

// Every cell a blank in light grey on black, as a cleared screen.
void blank(Cells& c) {
  // A cell is two bytes, character then attribute, hence the step of two.
  for (int i = 0; i < console::screen_bytes; i += 2) {
    c.bytes[i] = ' ';
    c.bytes[i + 1] = 0x07;
  }
}

// Columns and rows count from 1, and nothing here clips text that runs past column 80.
void put(Cells& c, int column, int row, const std::string& text, uint8_t attribute) {
  for (size_t i = 0; i < text.size(); ++i) {
    c.bytes[cell_offset(column + static_cast<int>(i), row)] = static_cast<uint8_t>(text[i]);
    c.bytes[cell_offset(column + static_cast<int>(i), row) + 1] = attribute;
  }
}

// The picture without its end mark and SAUCE record.
std::string picture(const Cells& c) {
  std::string all = ansi_from_cells(c.bytes, "t", "20261222");
  return all.substr(0, all.size() - sauce_bytes - 1);
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(AnsiScreenshot, ABlankScreenIsTwentyFourLineEndsAndOneCellOfRow25) {
  Cells c;
  blank(c);
  // Rows 1 to 24 shrink to bare line ends. The colour is sent only with the first cell written,
  // the one blank that stands for row 25.
  EXPECT_EQ(picture(c), "\x1b[0m" + repeat("\r\n", 24) + "\x1b[0;37;40m ");
}

TEST(AnsiScreenshot, OneSgrPerChangeOfAttribute) {
  Cells c;
  blank(c);
  put(c, 1, 1, "AB", 0x1E);   // yellow on blue
  put(c, 3, 1, "C", 0x8C);    // blinking light red on black
  put(c, 4, 1, "D", 0x1E);
  put(c, 1, 2, "e", 0x1E);    // the attribute carries over the line end
  // Cuts after the second line end, so that only rows 1 and 2 are compared.
  std::string p = picture(c);
  // 0x1E splits into background 1 (blue, 44) and foreground 14, which is bright (1) plus 6 (33).
  // In 0x8C the top bit gives blink (5), the background is 0 (40), and 12 is bright plus 4 (31).
  EXPECT_EQ(p.substr(0, p.find("\r\n", p.find("\r\n") + 2) + 2),
            "\x1b[0m\x1b[0;1;33;44mAB\x1b[0;1;5;31;40mC\x1b[0;1;33;44mD\r\ne\r\n");
}

// PC colour numbers follow blue-green-cyan-red; ANSI codes follow red-green-yellow-blue.
TEST(AnsiScreenshot, PcColoursBecomeAnsiCodes) {
  // Blue and red swap places between the numberings: 0x61 has foreground 1, which becomes 34, and
  // background 6, which becomes 43.
  const struct {
    uint8_t attribute;
    const char* sgr;
  } cases[] = {
      {0x07, "\x1b[0;37;40m"}, {0x01, "\x1b[0;34;40m"}, {0x02, "\x1b[0;32;40m"},
      {0x03, "\x1b[0;36;40m"}, {0x04, "\x1b[0;31;40m"}, {0x05, "\x1b[0;35;40m"},
      {0x06, "\x1b[0;33;40m"}, {0x08, "\x1b[0;1;30;40m"}, {0x09, "\x1b[0;1;34;40m"},
      {0x0E, "\x1b[0;1;33;40m"}, {0x0F, "\x1b[0;1;37;40m"}, {0x70, "\x1b[0;30;47m"},
      {0x4F, "\x1b[0;1;37;41m"}, {0x61, "\x1b[0;34;43m"}, {0x94, "\x1b[0;5;31;44m"},
  };
  for (const auto& k : cases) {
    Cells c;
    blank(c);
    put(c, 1, 1, "x", k.attribute);
    // Skips the four bytes of the opening reset; the extra byte compared is the x, which shows
    // that nothing follows the colour code.
    EXPECT_EQ(picture(c).substr(4, std::string(k.sgr).size() + 1), std::string(k.sgr) + "x")
        << "attribute " << int(k.attribute);
  }
}

TEST(AnsiScreenshot, TrailingBlanksOnBlackAreLeftOutButColouredOnesKept) {
  Cells c;
  blank(c);
  put(c, 1, 1, "a", 0x07);
  put(c, 2, 1, "   ", 0x0E);  // blank on black in another foreground: looks empty
  put(c, 1, 2, "b", 0x07);
  put(c, 2, 2, "  ", 0x10);   // blank on blue: must show
  std::string p = picture(c);
  // The 0x0E of the dropped blanks never reaches the output, so b still stands in 0x07 and needs
  // no new code. Columns 4 to 80 of row 2 are dropped after the blue blanks.
  EXPECT_EQ(p.substr(0, p.find("\r\n", p.find("\r\n") + 2) + 2),
            "\x1b[0m\x1b[0;37;40ma\r\nb\x1b[0;30;44m  \r\n");
}

// A full row wraps on the PC screen, so a line end after it would leave an empty row.
TEST(AnsiScreenshot, AFullRowHasNoLineEnd) {
  Cells c;
  blank(c);
  put(c, 1, 3, std::string(80, '\xC4'), 0x07);
  put(c, 1, 4, "z", 0x07);
  // The 21 line ends belong to rows 4 to 24. The last blank is row 25, still in the colour set on
  // row 3.
  EXPECT_EQ(picture(c), "\x1b[0m\r\n\r\n\x1b[0;37;40m" + std::string(80, '\xC4') + "z" + repeat("\r\n", 21) + " ");
}

TEST(AnsiScreenshot, Row25IsWrittenWithoutLineEnd) {
  Cells c;
  blank(c);
  put(c, 1, 25, "end", 0x02);
  std::string p = picture(c);
  // 15 bytes are the line end (2), the colour code (10) and the text (3).
  EXPECT_EQ(p.substr(p.size() - 15), "\r\n\x1b[0;32;40mend");
}

TEST(AnsiScreenshot, BytesAViewerWouldActOnBecomeBlanksTheRestPass) {
  const struct {
    uint8_t ch;
    char shown;
  } cases[] = {
      {0, ' '}, {7, ' '}, {8, ' '}, {9, ' '}, {10, ' '}, {13, ' '}, {26, ' '}, {27, ' '},
      {1, '\x01'}, {12, '\x0C'}, {0xC4, '\xC4'}, {0xDB, '\xDB'}, {0xE1, '\xE1'}, {0xFF, '\xFF'},
  };
  for (const auto& k : cases) {
    Cells c;
    blank(c);
    // The bar keeps a byte turned blank from being dropped as a trailing one, and shows that
    // exactly one byte came out.
    put(c, 1, 1, std::string(1, static_cast<char>(k.ch)) + "|", 0x07);
    EXPECT_EQ(picture(c).substr(0, 16), std::string("\x1b[0m\x1b[0;37;40m") + k.shown + "|") << "byte " << int(k.ch);
  }
}

TEST(AnsiScreenshot, SauceRecordDescribesThePicture) {
  Cells c;
  blank(c);
  put(c, 10, 5, "Torvane", 0x0B);
  std::string all = ansi_from_cells(c.bytes, "Torvane: banner and questions", "20261222");
  // Stops the test before the unsigned subtraction below could wrap.
  ASSERT_GT(all.size(), sauce_bytes + 1);
  size_t picture_bytes = all.size() - sauce_bytes - 1;
  EXPECT_EQ(all[picture_bytes], '\x1a');
  std::string s = all.substr(picture_bytes + 1);
  ASSERT_EQ(s.size(), sauce_bytes);
  EXPECT_EQ(s.substr(0, 7), "SAUCE00");
  EXPECT_EQ(s.substr(7, 35), "Torvane: banner and questions      ");
  // The author and group fields, 20 bytes each, are left blank.
  EXPECT_EQ(s.substr(42, 40), std::string(40, ' '));
  EXPECT_EQ(s.substr(82, 8), "20261222");
  // The recorded size leaves out the end mark as well as the record itself.
  EXPECT_EQ(testing_support::le32(s, 90), picture_bytes);
  EXPECT_EQ(s[94], 1);  // character data
  EXPECT_EQ(s[95], 1);  // ANSi
  EXPECT_EQ(testing_support::le16(s, 96), 80);
  EXPECT_EQ(testing_support::le16(s, 98), 25);
  EXPECT_EQ(s.substr(100, 5), std::string(5, '\0'));
  EXPECT_EQ(s[105], 0x04);
  // The font name is padded with zeros, not spaces: 7 + 15 bytes fill the record from 106 to 128.
  EXPECT_EQ(s.substr(106), std::string("IBM VGA") + std::string(15, '\0'));
}

TEST(AnsiScreenshot, ALongTitleIsCutTo35Bytes) {
  Cells c;
  blank(c);
  std::string all = ansi_from_cells(c.bytes, "0123456789012345678901234567890123456789", "20261222");
  EXPECT_EQ(all.substr(all.size() - sauce_bytes + 7, 35), "01234567890123456789012345678901234");
  // The five digits cut off must not spill into the field that follows the title at byte 42.
  EXPECT_EQ(all.substr(all.size() - sauce_bytes + 42, 20), std::string(20, ' '));
}

}  // namespace
