// The renderer's output played into libvterm, a real terminal emulator, and compared cell for
// cell with the screen model: glyph, colours, blink and cursor.
#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "console/cp437.h"
#include "console/render.h"
#include "console/screen.h"
#include "tests/support/sgr.h"

namespace {

using console::Screen;
using console::Shadow;

VTerm* vt = nullptr;
std::string last_output;  // what the latest render emitted
bool add_carriage_returns = false;  // play a terminal whose output still turns LF into CR LF
bool decode_cp437 = false;          // play a PC-ANSI terminal: each byte above 0x7F is a CP437 glyph
bool ansi_sys_colours = false;      // and its colours as the MS-DOS driver's: 1 brightens the foreground

void feed(const char* bytes, size_t n) {
  last_output.append(bytes, n);
  if (vt == nullptr) return;
  for (size_t i = 0; i < n; ++i) {
    if (bytes[i] == '\n' && add_carriage_returns) vterm_input_write(vt, "\r", 1);
    uint8_t b = static_cast<uint8_t>(bytes[i]);
    if (decode_cp437 && b >= 0x80) {
      char glyph[3];
      vterm_input_write(vt, glyph, static_cast<size_t>(console::cp437_utf8(b, glyph)));
    } else {
      vterm_input_write(vt, bytes + i, 1);
    }
  }
}

// ANSI colour index (red first) to the DOS colour number (blue first), written out by hand.
int dos_colour(int ansi_index) {
  static const int base[8] = {0 /*black*/, 4 /*red*/, 2 /*green*/, 6 /*brown*/,
                              1 /*blue*/, 5 /*magenta*/, 3 /*cyan*/, 7 /*grey*/};
  return ansi_index < 8 ? base[ansi_index] : 8 + base[ansi_index - 8];
}

class RenderTest : public ::testing::Test {
 protected:
  void open_terminal(int rows, int columns = console::screen_columns) {
    rows_ = rows;
    columns_ = columns;
    vt = vterm_new(rows, columns);
    vterm_set_utf8(vt, 1);
    vs_ = vterm_obtain_screen(vt);
    vterm_screen_reset(vs_, 1);
  }
  void SetUp() override {
    open_terminal(25);
    console::screen_reset(s_);
    console::shadow_reset(sh_);
  }
  void TearDown() override {
    add_carriage_returns = false;
    decode_cp437 = false;
    ansi_sys_colours = false;
    vterm_free(vt);
    vt = nullptr;
  }

  void render() {
    last_output.clear();
    console::render(s_, sh_, feed);
  }

  void put(const std::string& text) {
    for (char c : text) console::screen_put(s_, static_cast<uint8_t>(c));
  }

  VTermScreenCell cell(int column, int row) {
    VTermScreenCell c{};
    vterm_screen_get_cell(vs_, VTermPos{.row = row - 1, .col = column - 1}, &c);
    return c;
  }

  // What the terminal shows for a cell's byte: its glyph, or on a CP437 terminal the glyph of
  // the byte sent in place of a control.
  uint32_t expected_glyph(uint8_t ch) {
    char sent[3];
    if (sh_.encoding == console::encoding_cp437 && console::encode_glyph(sh_.encoding, ch, sent) == 1)
      ch = static_cast<uint8_t>(sent[0]);
    return console::cp437_unicode[ch];
  }

  // Play a PC-ANSI terminal, which the renderer sends the CP437 bytes.
  void use_cp437_terminal() {
    sh_.encoding = console::encoding_cp437;
    decode_cp437 = true;
  }

  // The same with the MS-DOS driver's colours: libvterm with bold as the bright half, the strict
  // parameters checked in expect_terminal_matches.
  void use_ansi_sys_terminal() {
    use_cp437_terminal();
    sh_.colours = console::colours_ansi_sys;
    ansi_sys_colours = true;
    vterm_state_set_bold_highbright(vterm_obtain_state(vt), 1);
  }

  // Every cell and the cursor of the terminal against the model; stops at the first difference.
  // On an ANSI.SYS terminal the latest output holds only the driver's SGR parameters.
  void expect_terminal_matches(const char* when) {
    if (ansi_sys_colours) {
      for (int p : testing_support::sgr_parameters(last_output))
        ASSERT_TRUE(testing_support::ansi_sys_parameter(p)) << when << ": SGR parameter " << p << " in " << last_output;
    }
    for (int row = 1; row <= console::screen_rows; ++row) {
      for (int column = 1; column <= console::screen_columns; ++column) {
        int at = console::cell_offset(column, row);
        uint8_t ch = s_.cells[at], attribute = s_.cells[at + 1];
        VTermScreenCell c = cell(column, row);
        uint32_t glyph = c.chars[0] == 0 ? 0x20 : c.chars[0];
        ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&c.fg) && VTERM_COLOR_IS_INDEXED(&c.bg))
            << when << ": default colours at " << column << "," << row;
        int fg = dos_colour(c.fg.indexed.idx), bg = dos_colour(c.bg.indexed.idx);
        ASSERT_EQ(glyph, expected_glyph(ch))
            << when << ": glyph at " << column << "," << row << " byte " << int(ch);
        ASSERT_EQ(fg, attribute & 0x0F) << when << ": foreground at " << column << "," << row;
        ASSERT_EQ(bg, (attribute >> 4) & 0x07) << when << ": background at " << column << "," << row;
        ASSERT_EQ(c.attrs.blink != 0, (attribute & 0x80) != 0)
            << when << ": blink at " << column << "," << row;
        // The driver's bright half is bold; no other terminal is sent it.
        ASSERT_EQ(c.attrs.bold != 0, ansi_sys_colours && (attribute & 0x08) != 0)
            << when << ": bold at " << column << "," << row;
        ASSERT_EQ(c.attrs.underline | c.attrs.reverse, 0u) << when;
      }
    }
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    ASSERT_EQ(pos.col + 1, s_.column) << when << ": cursor column";
    ASSERT_EQ(pos.row + 1, s_.row) << when << ": cursor row";
  }

  // Each attribute in turn, a "y" written in it: the SGR that goes before the "y", and the
  // terminal in step after each.
  struct ColourStep {
    uint8_t attribute;
    const char* sgr;
  };
  template <size_t n>
  void expect_colour_steps(const ColourStep (&steps)[n]) {
    for (const ColourStep& c : steps) {
      s_.attribute = c.attribute;
      put("y");
      render();
      EXPECT_EQ(last_output, std::string(c.sgr) + "y") << int(c.attribute);
      ASSERT_NO_FATAL_FAILURE(expect_terminal_matches("colour step"));
    }
  }

  uint32_t glyph_at(int column, int row) {
    VTermScreenCell c = cell(column, row);
    return c.chars[0] == 0 ? 0x20 : c.chars[0];
  }

  int rows_ = 25;
  int columns_ = console::screen_columns;
  VTermScreen* vs_ = nullptr;
  Screen s_{};
  Shadow sh_{};
};

TEST_F(RenderTest, NothingIsEmittedBeforeTheFirstChange) {
  render();
  console::screen_move(s_, 10, 5);  // a cursor move alone changes no cell
  render();
  console::screen_set_text_colour(s_, 14);
  render();
  EXPECT_EQ(last_output, "");
  console::render_finish(s_, sh_, feed, false);
  EXPECT_EQ(last_output, "") << "a terminal never painted is left as it was";
  put("A");
  render();
  EXPECT_NE(last_output, "");
  expect_terminal_matches("first text");
}

TEST_F(RenderTest, ABellAloneTakesTheTerminalAndRings) {
  int bells = 0;
  VTermScreenCallbacks callbacks{};
  callbacks.bell = [](void* user) { ++*static_cast<int*>(user); return 1; };
  vterm_screen_set_callbacks(vs_, &callbacks, &bells);
  put("\a\a");
  render();
  EXPECT_EQ(bells, 2);
  EXPECT_EQ(s_.bells, 0u) << "the renderer consumes the bells";
  render();
  EXPECT_EQ(bells, 2);
}

TEST_F(RenderTest, FirstPaintBlanksWhatTheTerminalHeld) {
  const char before[] = "\x1b[3;5Hold text\x1b[31;44mcoloured\x1b[25;70Hmore";
  vterm_input_write(vt, before, sizeof before - 1);
  console::screen_move(s_, 40, 12);
  put("x");
  render();
  expect_terminal_matches("after the first paint");
}

// A run of the kinds of output the tools make, compared after every render.
TEST_F(RenderTest, TerminalFollowsTheScreenStepByStep) {
  console::screen_set_background(s_, 1);
  console::screen_set_text_colour(s_, 15);
  console::screen_clear(s_);
  render();
  expect_terminal_matches("clear in white on blue");

  // Box drawing: a double frame with a title, as the error panel has.
  console::screen_move(s_, 10, 3);
  put("\xC9");
  for (int i = 0; i < 30; ++i) put("\xCD");
  put("\xBB");
  for (int row = 4; row < 8; ++row) {
    console::screen_move(s_, 10, row);
    put("\xBA");
    console::screen_move(s_, 41, row);
    put("\xBA");
  }
  console::screen_move(s_, 10, 8);
  put("\xC8");
  for (int i = 0; i < 30; ++i) put("\xCD");
  put("\xBC");
  console::screen_move(s_, 12, 5);
  console::screen_set_text_colour(s_, 14);
  put("Error \xB3 \xDA\xC4\xBF \xB0\xB1\xB2\xDB");
  render();
  expect_terminal_matches("box");

  // Every colour pair, blink on and off.
  console::screen_move(s_, 1, 10);
  for (int a = 0; a < 256; ++a) {
    s_.attribute = static_cast<uint8_t>(a);
    put("#");
  }
  render();
  expect_terminal_matches("all attributes");

  // A long text that wraps past column 80.
  console::screen_set_text_colour(s_, 10);
  console::screen_set_background(s_, 0);
  console::screen_move(s_, 70, 15);
  put("This line runs past the right edge and goes on in the next row.");
  render();
  expect_terminal_matches("wrap");

  // Control characters: back, carriage return, line feed.
  put("\b\bXY\rStart\n\nDown");
  render();
  expect_terminal_matches("controls");

  // Scrolling: several rows at once, the new rows blank in red and then in cyan.
  console::screen_set_background(s_, 4);
  console::screen_move(s_, 1, 25);
  put("bottom\r\n\n\n");
  render();
  expect_terminal_matches("three scrolls in red");
  console::screen_set_background(s_, 3);
  console::screen_set_text_colour(s_, 16 + 14);  // blinking yellow
  put("blinking\r\n");
  render();
  expect_terminal_matches("a scroll in a blinking attribute");

  // Cells written straight into the buffer.
  uint8_t* cells = s_.cells;
  int at = console::cell_offset(79, 2);
  cells[at] = 0x01;
  cells[at + 1] = 0x4E;
  cells[at + 2] = 0xDB;
  cells[at + 3] = 0x8C;
  at = console::cell_offset(1, 1);
  cells[at] = 0xC4;
  cells[at + 1] = 0x07;
  render();
  expect_terminal_matches("direct writes");

  // A scroll and direct writes in one pass.
  put("\n");
  cells[console::cell_offset(40, 25)] = 'Z';
  cells[console::cell_offset(40, 1)] = 'A';
  render();
  expect_terminal_matches("scroll with direct writes");

  // More scrolls than rows.
  console::screen_set_text_colour(s_, 7);
  console::screen_set_background(s_, 5);
  for (int i = 0; i < 30; ++i) put("\n");
  render();
  expect_terminal_matches("thirty scrolls");
}

TEST_F(RenderTest, AllByteValuesShowTheirGlyphs) {
  for (int b = 0; b < 256; ++b) {
    int at = console::cell_offset(1 + b % 64, 1 + b / 64);
    s_.cells[at] = static_cast<uint8_t>(b);
    s_.cells[at + 1] = static_cast<uint8_t>(0x1F ^ b);
  }
  render();
  expect_terminal_matches("256 bytes");
  // Spot checks of the table against well-known glyphs.
  EXPECT_EQ(glyph_at(2, 1), 0x263Au);   // 0x01
  EXPECT_EQ(glyph_at(1, 1), 0x20u);     // 0x00 blank
  EXPECT_EQ(glyph_at(64, 2), 0x2302u);  // 0x7F
  EXPECT_EQ(glyph_at(49, 3), 0x2591u);  // 0xB0
  EXPECT_EQ(glyph_at(5, 4), 0x2500u);   // 0xC4
  EXPECT_EQ(glyph_at(28, 4), 0x2588u);  // 0xDB
  EXPECT_EQ(glyph_at(34, 4), 0x00DFu);  // 0xE1
  EXPECT_EQ(glyph_at(64, 4), 0x00A0u);  // 0xFF
}

// On a PC-ANSI terminal each cell is one byte, drawn as the same glyph; a control's glyph goes out
// as its look-alike, so no cell moves the cursor.
TEST_F(RenderTest, Cp437TerminalGetsEachGlyphAsOneByte) {
  use_cp437_terminal();
  for (int b = 0; b < 256; ++b) {
    int at = console::cell_offset(1 + b % 64, 1 + b / 64);
    s_.cells[at] = static_cast<uint8_t>(b);
    s_.cells[at + 1] = static_cast<uint8_t>(0x1F ^ b);
  }
  render();
  ASSERT_NO_FATAL_FAILURE(expect_terminal_matches("256 bytes on a CP437 terminal"));
  std::string high;
  for (char c : last_output)
    if (static_cast<uint8_t>(c) >= 0x80) high += c;
  std::string want = "\xF9\xDB\xDB\xDC\xC0";  // the look-alikes of • ◘ ◙ ▬ ∟
  for (int b = 0x80; b < 0x100; ++b) want += static_cast<char>(b);
  EXPECT_EQ(high, want) << "the bytes above 0x7F, each once and in order";
  EXPECT_EQ(glyph_at(49, 3), 0x2591u);  // 0xB0 as itself
  EXPECT_EQ(glyph_at(28, 1), 0x3Cu);    // ESC's arrow as '<', not a sequence
  EXPECT_EQ(glyph_at(64, 2), 0x5Eu);    // 0x7F's house as '^'
}

TEST(Cp437, Utf8Forms) {
  struct Case { uint8_t byte; const char* utf8; };
  const Case cases[] = {
      {0x00, " "}, {'A', "A"}, {0x01, "\xE2\x98\xBA"}, {0x81, "\xC3\xBC"},
      {0xC4, "\xE2\x94\x80"}, {0xE1, "\xC3\x9F"}, {0xFF, "\xC2\xA0"}, {0x7F, "\xE2\x8C\x82"},
  };
  for (const Case& c : cases) {
    char out[3];
    int n = console::cp437_utf8(c.byte, out);
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.utf8) << int(c.byte);
  }
}

TEST_F(RenderTest, SequentialTextGoesOutAsText) {
  put("x");
  render();
  put("Hello, world");
  render();
  EXPECT_EQ(last_output, "Hello, world");
  // Changed cells with one unchanged cell between: the cell is written again, no jump.
  console::screen_move(s_, 2, 1);
  put("E");
  console::screen_move(s_, 4, 1);
  put("L");
  console::screen_move(s_, 1, 2);
  render();
  EXPECT_EQ(last_output, "\r\x1b[CEeL\n\r");
  expect_terminal_matches("rewritten gap");
}

TEST_F(RenderTest, ColourChangesNameOnlyWhatChanged) {
  put("x");
  render();
  // From light grey on black, step by step.
  const ColourStep steps[] = {
      {0x01, "\x1b[34m"},     // blue foreground
      {0x03, "\x1b[36m"},     // cyan
      {0x04, "\x1b[31m"},     // red
      {0x06, "\x1b[33m"},     // brown
      {0x0E, "\x1b[93m"},     // yellow
      {0x09, "\x1b[94m"},     // light blue
      {0x19, "\x1b[44m"},     // background blue, foreground kept
      {0x69, "\x1b[43m"},     // background brown
      {0xE9, "\x1b[5m"},      // blink on
      {0x6C, "\x1b[91;25m"},  // light red, blink off
      {0x6C, ""},             // no change, no SGR
  };
  expect_colour_steps(steps);
}

// The driver's dialect: bright is 1 and blink 5, and turning either off resets with 0 and sets
// again what stays.
TEST_F(RenderTest, AnsiSysColoursTurnBrightAndBlinkOffByAReset) {
  use_ansi_sys_terminal();
  put("x");
  render();
  const ColourStep steps[] = {
      {0x01, "\x1b[34m"},          // blue foreground
      {0x09, "\x1b[1m"},           // light blue: bright on, the colour kept
      {0x0E, "\x1b[33m"},          // yellow: bright kept
      {0x1E, "\x1b[44m"},          // background blue, foreground kept
      {0x9E, "\x1b[5m"},           // blink on
      {0x96, "\x1b[0;33;44;5m"},   // brown: bright off, blink and background set again
      {0x16, "\x1b[0;33;44m"},     // blink off
      {0x9F, "\x1b[1;37;5m"},      // white, blinking: both on at once
      {0x07, "\x1b[0;37;40m"},     // light grey on black: both off
      {0x08, "\x1b[1;30m"},        // dark grey, as BBS screens write it
      {0x08, ""},                  // no change, no SGR
  };
  expect_colour_steps(steps);
}

TEST_F(RenderTest, CursorMovesTakeTheShortestForm) {
  put("x");
  render();
  struct Case { int column, row; const char* bytes; };
  const Case moves[] = {
      {2, 1, ""},              // already there
      {1, 2, "\n\r"},          // next line
      {1, 10, "\x1b[8B"},      // far down
      {30, 10, "\x1b[29C"},    // right on the row
      {27, 10, "\b\b\b"},      // a few to the left
      {5, 10, "\x1b[22D"},     // far left
      {5, 9, "\x1bM"},         // one up
      {60, 20, "\x1b[20;60H"}, // anywhere else
  };
  for (const Case& m : moves) {
    console::screen_move(s_, m.column, m.row);
    render();
    EXPECT_EQ(last_output, m.bytes) << m.column << "," << m.row;
  }
  expect_terminal_matches("moves");
  // After a write into column 80 the position is not trusted: an absolute move follows.
  console::screen_move(s_, 80, 3);
  put("e");
  render();
  EXPECT_NE(last_output.find("e\x1b[4H"), std::string::npos) << last_output;
  expect_terminal_matches("after column 80");
}

// A window full of earlier text, '#' in every cell, some of it on a coloured background.
void fill_with_earlier_text(int rows, int columns) {
  for (int row = 1; row <= rows; ++row) {
    std::string line = "\x1b[" + std::to_string(row) + "H" + (row % 3 == 0 ? "\x1b[44m" : "") +
                       std::string(static_cast<size_t>(columns), '#') + "\x1b[0m";
    vterm_input_write(vt, line.data(), line.size());
  }
}

TEST_F(RenderTest, LargerWindowIsBlankedWholeAndStaysBlankBesideAndBelowTheScreen) {
  vterm_free(vt);
  open_terminal(30, 100);
  fill_with_earlier_text(30, 100);
  console::screen_set_background(s_, 2);
  put("first row\r\n");
  for (int i = 0; i < 40; ++i) put("line\r\n");
  render();
  expect_terminal_matches("scrolled in a larger window");
  for (int i = 0; i < 3; ++i) {
    put("more\r\n");
    render();
  }
  // A clear in a colour: the rows below keep the first paint's black.
  console::screen_set_background(s_, 1);
  console::screen_clear(s_);
  put("cleared");
  render();
  expect_terminal_matches("cleared in blue");
  for (int row = 1; row <= rows_; ++row) {
    for (int column = 1; column <= columns_; ++column) {
      if (row <= console::screen_rows && column <= console::screen_columns) continue;
      VTermScreenCell c = cell(column, row);
      ASSERT_EQ(glyph_at(column, row), 0x20u) << "column " << column << ", row " << row;
      if (row > console::screen_rows) {
        ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&c.bg) && c.bg.indexed.idx == 0) << "column " << column << ", row " << row;
      }
    }
  }
}

TEST_F(RenderTest, SmallerWindowIsBlankedWhole) {
  vterm_free(vt);
  open_terminal(20, 60);
  fill_with_earlier_text(20, 60);
  put("first row");
  render();
  for (int row = 1; row <= rows_; ++row) {
    for (int column = 1; column <= columns_; ++column) {
      ASSERT_NE(glyph_at(column, row), static_cast<uint32_t>('#')) << "column " << column << ", row " << row;
    }
  }
  EXPECT_EQ(glyph_at(1, 1), static_cast<uint32_t>('f'));
}

TEST_F(RenderTest, FinishResetsRegionAndColoursAndLeavesTheCursor) {
  vterm_free(vt);
  open_terminal(30);
  console::screen_set_text_colour(s_, 16 + 12);
  console::screen_set_background(s_, 6);
  console::screen_move(s_, 1, 25);
  put("final words\r\n\n");
  console::screen_move(s_, 7, 20);
  render();
  console::render_finish(s_, sh_, feed, false);
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
  EXPECT_EQ(pos.col + 1, 7);
  EXPECT_EQ(pos.row + 1, 20);
  // What a shell writes next comes out in the default colours, and a line feed at the bottom
  // row scrolls the whole terminal again.
  const char after[] = "p\x1b[30H\n";
  vterm_input_write(vt, after, sizeof after - 1);
  VTermScreenCell p = cell(7, 19);
  EXPECT_EQ(p.chars[0], uint32_t('p'));
  EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&p.fg));
  EXPECT_FALSE(p.attrs.blink);
  EXPECT_EQ(glyph_at(1, 22), uint32_t('f')) << "rows 1-30 scrolled by one";
}

// The last bytes of a run end with a line end when the cursor is not at column 1, so the shell's
// prompt starts a line; the screen model is left as it is.
TEST_F(RenderTest, FinishGivesThePromptALineOfItsOwn) {
  struct Case { int column; bool own_line; bool line_end; } cases[] = {
      {22, true, true}, {1, true, false}, {22, false, false}, {80, true, true},
  };
  for (const Case& c : cases) {
    console::screen_reset(s_);
    console::shadow_reset(sh_);
    put("text");
    console::screen_move(s_, c.column, 7);
    render();
    last_output.clear();
    console::render_finish(s_, sh_, feed, c.own_line);
    bool ends = last_output.size() >= 2 && last_output.compare(last_output.size() - 2, 2, "\r\n") == 0;
    EXPECT_EQ(ends, c.line_end) << c.column << " " << c.own_line;
    EXPECT_EQ(s_.column, c.column);
    EXPECT_EQ(s_.row, 7);
  }
}

// Without colour the same cells and cursor reach the terminal, and no SGR parameter that sets a
// foreground or background colour is ever sent, nor the driver's bright; blink still is.
class NoColourRenderTest : public RenderTest, public ::testing::WithParamInterface<bool> {};  // the driver's

TEST_P(NoColourRenderTest, SendsNoColourParameters) {
  if (GetParam()) use_ansi_sys_terminal();
  sh_.no_colour = true;
  console::screen_move(s_, 1, 24);
  console::screen_set_text_colour(s_, 14);
  console::screen_set_background(s_, 1);
  put("yellow on blue ");
  console::screen_set_text_colour(s_, 16 + 4);
  put("blinking red");
  console::screen_set_text_colour(s_, 15);
  put(" steady white");  // blink off: 25, or the driver's reset
  render();
  std::string painted = last_output;
  console::render_finish(s_, sh_, feed, true);
  last_output = painted + last_output;
  // No sequence is left open at the end, where a parameter could hide.
  ASSERT_NE(last_output.find_first_not_of("0123456789;", last_output.rfind("\x1b[") + 2), std::string::npos);
  bool blink_seen = false;
  for (int v : testing_support::sgr_parameters(last_output)) {
    EXPECT_FALSE(testing_support::sets_colour(v) || v == 1) << "SGR parameter " << v;
    if (GetParam()) {
      EXPECT_TRUE(testing_support::ansi_sys_parameter(v)) << v;
    }
    blink_seen = blink_seen || v == 5;
  }
  EXPECT_TRUE(blink_seen);
  for (int column = 1; column <= 15; ++column)
    EXPECT_EQ(glyph_at(column, 24), uint32_t("yellow on blue "[column - 1])) << column;
  EXPECT_EQ(glyph_at(16, 24), uint32_t('b'));
  VTermScreenCell c = cell(1, 24);
  EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&c.fg));
  EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&c.bg));
}

INSTANTIATE_TEST_SUITE_P(Dialects, NoColourRenderTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return std::string(i.param ? "AnsiSys" : "Ecma"); });

TEST_F(RenderTest, RenderAfterFinishTakesTheTerminalBackWithoutBlanking) {
  put("kept");
  render();
  console::render_finish(s_, sh_, feed, false);
  console::screen_move(s_, 1, 25);
  put("\n\nnew");
  render();
  expect_terminal_matches("after finish");
}

TEST_F(RenderTest, BlankRunsAndBlankScreensGoOutAsErases) {
  console::screen_set_text_colour(s_, 14);
  for (int row = 3; row <= 5; ++row) {
    console::screen_move(s_, 1, row);
    for (int c = 0; c < 80; ++c) put(std::string(1, static_cast<char>('A' + c % 26)));
  }
  render();
  ASSERT_NO_FATAL_FAILURE(expect_terminal_matches("rows of text"));
  auto blank = [&](int row, int from, int to, uint8_t attribute) {
    for (int c = from; c <= to; ++c) {
      s_.cells[console::cell_offset(c, row)] = ' ';
      s_.cells[console::cell_offset(c, row) + 1] = attribute;
    }
  };
  blank(3, 10, 30, 0x1E);  // inside a row
  blank(4, 55, 80, 0x2A);  // to the end of a row
  blank(5, 1, 80, 0x4F);   // a whole row
  render();
  ASSERT_NO_FATAL_FAILURE(expect_terminal_matches("blank runs"));
  EXPECT_LT(last_output.size(), 120u) << "blank runs are erased, not written cell by cell";

  // A screen blank in one attribute is one erase.
  console::screen_set_text_colour(s_, 5);
  console::screen_clear(s_);
  render();
  ASSERT_NO_FATAL_FAILURE(expect_terminal_matches("cleared in magenta"));
  EXPECT_LT(last_output.size(), 40u);
  // and a blinking attribute still blanks every cell in it
  console::screen_set_text_colour(s_, 20);
  console::screen_clear(s_);
  render();
  ASSERT_NO_FATAL_FAILURE(expect_terminal_matches("cleared blinking"));
}

class RandomRenderTest : public RenderTest {
 protected:
  // Random screen operations, compared after each render: catches diff and cursor slips that
  // hand-picked cases miss. Fixed seed, so every run is the same.
  void random_operations(unsigned seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int step = 0; step < 400; ++step) {
      int ops = 1 + pick(6);
      for (int k = 0; k < ops; ++k) {
        switch (pick(9)) {
          case 0: console::screen_move(s_, 1 + pick(82), 1 + pick(26)); break;
          case 1: console::screen_set_text_colour(s_, static_cast<uint8_t>(pick(40))); break;
          case 2: console::screen_set_background(s_, static_cast<uint8_t>(pick(8))); break;
          case 3: {
            const uint8_t controls[] = {7, 8, 10, 13};
            console::screen_put(s_, controls[pick(4)]);
            break;
          }
          case 4: {
            int at = console::cell_offset(1 + pick(80), 1 + pick(25));
            s_.cells[at] = static_cast<uint8_t>(pick(256));
            s_.cells[at + 1] = static_cast<uint8_t>(pick(256));
            break;
          }
          case 5: if (pick(20) == 0) console::screen_clear(s_); break;
          default: {
            int n = 1 + pick(120);
            for (int i = 0; i < n; ++i) console::screen_put(s_, static_cast<uint8_t>(32 + pick(224)));
          }
        }
      }
      render();
      ASSERT_NO_FATAL_FAILURE(expect_terminal_matches(("step " + std::to_string(step)).c_str()));
    }
  }
};

TEST_F(RandomRenderTest, RandomOperationsStayInStep) { random_operations(437); }

TEST_F(RandomRenderTest, RandomOperationsStayInStepOnACp437Terminal) {
  use_cp437_terminal();
  random_operations(850);
}

TEST_F(RandomRenderTest, RandomOperationsStayInStepOnAnAnsiSysTerminal) {
  use_ansi_sys_terminal();
  random_operations(1981);
}

// Standard input redirected while standard output is a terminal: no raw mode, so the terminal
// still adds a carriage return to each line feed.
TEST_F(RandomRenderTest, RandomOperationsStayInStepWhenLineFeedsReturnTheCarriage) {
  add_carriage_returns = true;
  random_operations(25);
}

}  // namespace
