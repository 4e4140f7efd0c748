// Which terminals get the CP437 bytes themselves, and what a cell becomes in each encoding.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/cp437.h"
#include "console/output_encoding.h"

namespace {

using console::encoding_cp437;
using console::encoding_utf8;

struct Case {
  const char* term;
  const char* codeset;
  console::OutputEncoding want;
};

const Case cases[] = {
    // PC-ANSI terminals, whatever the locale says.
    {"ansi", "ANSI_X3.4-1968", encoding_cp437},
    {"ansi", "UTF-8", encoding_cp437},
    {"ANSI", "UTF-8", encoding_cp437},  // telnet's terminal type comes in capitals
    {"pcansi", "UTF-8", encoding_cp437},
    {"pcansi-25", "UTF-8", encoding_cp437},
    {"pcansi-m", nullptr, encoding_cp437},
    {"syncterm", "UTF-8", encoding_cp437},
    {"SyncTERM", "UTF-8", encoding_cp437},
    {"syncterm-24bit", "UTF-8", encoding_cp437},
    {"ansi.sys", "UTF-8", encoding_cp437},
    {"ansi.sysk", "UTF-8", encoding_cp437},
    {"ansisysk", "UTF-8", encoding_cp437},
    {"ansi.sys-old", "UTF-8", encoding_cp437},
    {"nansi.sys", "UTF-8", encoding_cp437},
    {"nansisys", "UTF-8", encoding_cp437},
    {"cons25", "UTF-8", encoding_cp437},
    {"ansis", "UTF-8", encoding_cp437},
    {"ansi80x25", "UTF-8", encoding_cp437},
    {"scoansi", "UTF-8", encoding_cp437},
    {"scoansi-new", "UTF-8", encoding_cp437},
    // Near misses: other terminals whose names only look alike.
    {"ansi-generic", "UTF-8", encoding_utf8},
    {"ansi-mini", "UTF-8", encoding_utf8},
    {"ansi-m", "UTF-8", encoding_utf8},
    {"ansiterm", "UTF-8", encoding_utf8},
    {"pcansix", "UTF-8", encoding_utf8},
    {"xansi", "UTF-8", encoding_utf8},
    {"cons25l1", "UTF-8", encoding_utf8},
    {"cons25r", "UTF-8", encoding_utf8},
    {"syncterm2", "UTF-8", encoding_utf8},
    // The locale's character set alone.
    {"xterm-256color", "IBM437", encoding_cp437},
    {"xterm-256color", "CP437", encoding_cp437},
    {"xterm", "ibm437", encoding_cp437},
    {"xterm", "IBM-437", encoding_cp437},
    {"linux", "cp_437", encoding_cp437},
    {nullptr, "IBM437", encoding_cp437},
    {"xterm", "IBM4370", encoding_utf8},
    {"xterm", "IBM850", encoding_utf8},
    {"xterm", "437", encoding_utf8},
    {"xterm", "ISO-8859-1", encoding_utf8},
    // Everything else stays UTF-8, the C locale and no TERM at all included.
    {"xterm-256color", "UTF-8", encoding_utf8},
    {"xterm", "ANSI_X3.4-1968", encoding_utf8},
    {"linux", "UTF-8", encoding_utf8},
    {"screen", "", encoding_utf8},
    {"vt100", nullptr, encoding_utf8},
    {"", "", encoding_utf8},
    {nullptr, nullptr, encoding_utf8},
};

TEST(OutputEncoding, ChosenByTermAndByTheLocalesCharacterSet) {
  for (const Case& c : cases)
    EXPECT_EQ(console::encoding_for(c.term, c.codeset), c.want)
        << "TERM " << (c.term ? c.term : "(unset)") << ", character set " << (c.codeset ? c.codeset : "(unknown)");
}

// The driver's colours go to the PC-ANSI terminals, by TERM alone: a CP437 locale on another
// terminal (a Linux console with a PC font, xterm under luit) keeps ECMA-48's.
TEST(OutputEncoding, ColoursChosenByTermAlone) {
  for (const Case& c : cases) {
    bool pc_ansi = console::encoding_for(c.term, "ANSI_X3.4-1968") == encoding_cp437;
    EXPECT_EQ(console::colour_dialect_for(c.term), pc_ansi ? console::colours_ansi_sys : console::colours_ecma)
        << "TERM " << (c.term ? c.term : "(unset)");
  }
  EXPECT_EQ(console::colour_dialect_for("pcansi-25"), console::colours_ansi_sys);
  EXPECT_EQ(console::colour_dialect_for("xterm-256color"), console::colours_ecma);
}

TEST(OutputEncoding, Utf8IsTheGlyphTable) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
  for (int b = 0; b < 256; ++b) {
    char want[3], got[3];
    int n = console::cp437_utf8(static_cast<uint8_t>(b), want);
    // The lengths must agree before the next line runs, or it would read bytes of got that were
    // never written.
    ASSERT_EQ(console::encode_glyph(encoding_utf8, static_cast<uint8_t>(b), got), n) << b;
    // Neither buffer is null-terminated, so the strings are built from the length.
    EXPECT_EQ(std::string(got, static_cast<size_t>(n)), std::string(want, static_cast<size_t>(n))) << b;
  }
}

// A CP437 terminal gets one byte a cell: the byte itself where it draws it, never a control.
TEST(OutputEncoding, Cp437IsOneByteACellAndNeverAControl) {
  for (int b = 0; b < 256; ++b) {
    char out[3];
    // Ends the test on a wrong length, since out[0] is read next and must have been written.
    ASSERT_EQ(console::encode_glyph(encoding_cp437, static_cast<uint8_t>(b), out), 1) << b;
    // Where char is signed, 0xDB would compare as a negative number without this cast.
    uint8_t sent = static_cast<uint8_t>(out[0]);
    // Bytes from 0x80 up count as drawable, so of the upper values only 0x7F needs a substitute.
    if (b >= 0x20 && b != 0x7F) {
      EXPECT_EQ(sent, b) << "byte " << b << " is drawn as it is";
    } else {
      // Any printable byte will do here; the next test pins down which one for a selection of
      // controls.
      EXPECT_TRUE(sent >= 0x20 && sent != 0x7F) << "byte " << b << " goes out as the control " << int(sent);
    }
  }
}

TEST(OutputEncoding, ControlGlyphsBecomeTheirLookAlikes) {
  struct Case {
    uint8_t byte;
    uint8_t sent;
  };
  // Substitutes may themselves be CP437 bytes above 0x7F: 0x0A, an inverse circle on the PC
  // screen, goes out as the full block 0xDB. Others are ASCII, as the left arrow 0x1B, which
  // becomes a less-than sign so that no ESC reaches the terminal.
  static const Case cases[] = {
      {0x00, ' '},  {0x01, 'o'},  {0x07, 0xF9}, {0x08, 0xDB}, {0x0A, 0xDB}, {0x0C, 'o'},
      {0x0D, '*'},  {0x10, '>'},  {0x11, '<'},  {0x13, '!'},  {0x16, 0xDC}, {0x18, '^'},
      {0x19, 'v'},  {0x1A, '>'},  {0x1B, '<'},  {0x1C, 0xC0}, {0x1E, '^'},  {0x1F, 'v'},
      {0x7F, '^'},
  };
  for (const Case& c : cases) {
    char out[3];
    console::encode_glyph(encoding_cp437, c.byte, out);
    EXPECT_EQ(static_cast<uint8_t>(out[0]), c.sent) << "byte " << int(c.byte);
  }
}

}  // namespace
