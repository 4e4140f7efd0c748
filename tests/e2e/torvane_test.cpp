// Torvane's three answered ends, run for real in a pseudo-terminal on a BBS directory.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>

#include "tests/e2e/e2e_bbs.h"
#include "tests/support/bbs_fixture.h"

namespace {

using e2e::cell_at;
using e2e::row_text;

// A step's keys wait for this text, so it has to match the program's own output letter for letter,
// spelling included.
const char* const question_1 = "logon localy? (y/n) :";
const char* const question_2 = "update files? (y/n) :";

// The rule is 71 columns wide: one hyphen, 68 line glyphs in columns 2 to 69, then hyphens in
// columns 70 and 71. Each line glyph takes several bytes in UTF-8 but one cell on the screen.
std::string rule_row() {
  std::string s = "-";
  for (int i = 0; i < 68; ++i) s += "\u2500";
  return s + "--";
}

// Columns and rows count from 1. The glyph is a string, not a char, because some cells hold a
// character of several UTF-8 bytes.
struct ColourCase {
  int column, row;
  const char* glyph;
  int fg;
};

// The banner and the first question, cell by cell where a colour code changes.
const ColourCase banner_colours[] = {
    {1, 1, "T", 11}, {2, 1, "O", 3}, {3, 1, "R", 8}, {7, 1, "E", 8}, {8, 1, " ", 8},
    {9, 1, "(", 5}, {10, 1, "v", 13}, {14, 1, "\u0393", 13}, {15, 1, ")", 5}, {17, 1, "(", 3},
    {18, 1, "1", 11}, {38, 1, "p", 11}, {39, 1, ")", 3},
    {1, 2, "(", 1}, {2, 2, "R", 9}, {10, 2, ")", 1}, {12, 2, "S", 11}, {13, 2, "y", 3},
    {14, 2, "s", 8}, {18, 2, "L", 11}, {19, 2, "o", 3}, {20, 2, "c", 8}, {24, 2, "L", 11},
    {25, 2, "o", 3}, {28, 2, "n", 8},
    {1, 4, "-", 8}, {2, 4, "\u2500", 8}, {69, 4, "\u2500", 8}, {71, 4, "-", 8},
    {1, 5, "D", 3}, {28, 5, "?", 3}, {30, 5, "(", 8}, {31, 5, "y", 14}, {32, 5, "/", 10},
    {33, 5, "n", 14}, {34, 5, ")", 8}, {36, 5, ":", 5},
};

// Every case must also have background 0 and no blink, so a blinking or backed cell cannot be put
// in such a table; the tests check those cells themselves.
void expect_cells(const e2e::RunResult& r, const ColourCase* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const ColourCase& c = cases[i];
    const e2e::Cell& cell = cell_at(r, c.column, c.row);
    EXPECT_EQ(cell.glyph, c.glyph) << "column " << c.column << ", row " << c.row;
    EXPECT_EQ(cell.fg, c.fg) << "column " << c.column << ", row " << c.row << " (" << c.glyph << ")";
    EXPECT_EQ(cell.bg, 0) << "column " << c.column << ", row " << c.row;
    EXPECT_FALSE(cell.blink) << "column " << c.column << ", row " << c.row;
  }
}

// Text and colours are checked apart: the rows catch a wrong or shifted character, the table a
// wrong colour. Row 3 only has to hold something.
void expect_banner(const e2e::RunResult& r) {
  EXPECT_EQ(row_text(r, 1), "TORVANE (v0.5\u0393) (10-05 Exp - 05-11 Exp)");
  EXPECT_EQ(row_text(r, 2), "(Renegade) Sysop Local Logon");
  EXPECT_NE(row_text(r, 3), "") << "row 3 of the banner is empty";
  EXPECT_EQ(row_text(r, 4), rule_row());
  expect_cells(r, banner_colours, std::size(banner_colours));
}

// The echo takes the colour the question's last code left: magenta.
void expect_answer(const e2e::RunResult& r, int row, const char* question, const char* answer) {
  // Both questions are 13 characters long, so the answer starts in the same column for each: 15
  // for "Do you wish to ", 13 for the question and 9 for " (y/n) : " make 37, and the answer
  // begins at 38. A question of another length would need another start column below.
  std::string want = std::string("Do you wish to ") + question + " (y/n) : " + answer;
  EXPECT_EQ(row_text(r, row), want);
  for (int c = 38; c < 38 + static_cast<int>(std::strlen(answer)); ++c) {
    EXPECT_EQ(cell_at(r, c, row).fg, 5) << "answer at column " << c << ", row " << row;
    EXPECT_FALSE(cell_at(r, c, row).blink);
  }
}

// Both ends are included.
void expect_blank_rows(const e2e::RunResult& r, int from, int to) {
  for (int row = from; row <= to; ++row) EXPECT_EQ(row_text(r, row), "") << "row " << row;
}

class TorvaneTerminal : public e2e::BbsTest<> {
 protected:

  // The clock is fixed at Sunday 00:07, so that the record written can be compared byte for byte.
  // The ASSERTs need a function that returns void.
  void run(std::vector<e2e::KeyStep> steps) {
    e2e::run_in_terminal(e2e::plan_for("torvane", bbs.main, e2e::sunday_0007, std::move(steps)), *r);
    ASSERT_EQ(r->failure, "") << e2e::screen_dump(*r);
    ASSERT_TRUE(r->exited) << "signal " << r->signal;
  }

  // The waits on raw keys: no line editing, no echo.
  void expect_raw_while_waiting() {
    ASSERT_TRUE(r->saw_during);
    EXPECT_EQ(r->during.c_lflag & (ICANON | ECHO), 0u) << e2e::describe_settings(r->during);
  }

  // The record both Yes runs must write; its 12:07a is the start time that run() sets.
  std::string sysop_record() { return e2e::caller_record(e2e::fixture_sysop, e2e::fixture_location, "12:07a", 0, 0); }

  // Each test gets its own result, as gtest builds a new fixture object for every test.
  std::unique_ptr<e2e::RunResult> r = std::make_unique<e2e::RunResult>();
};

TEST_F(TorvaneTerminal, YesYesRecordsTheLogonAndUpdatesBothFiles) {
  // Stray keys before the answer are ignored without echo; with the break check off, Ctrl-C too.
  run({{question_1, "x\r\x03y"}, {question_2, "Y"}});
  EXPECT_EQ(r->exit_code, 0) << e2e::screen_dump(*r);

  // The new record goes in front and the old ones follow unchanged.
  EXPECT_EQ(read_file(bbs.data + "/LASTON.DAT"), sysop_record() + bbs.laston);
  std::string history = bbs.history;
  // History records are 45 bytes long and today's is the last of fixture_days: with 3 days it
  // would start at 2 * 45 = 90, and the byte counted up would be 111. Every other byte must stay
  // as it was.
  size_t today = (e2e::fixture_days - 1) * 45;
  history[today + 21] = static_cast<char>(e2e::fixture_day_counter + 1);
  EXPECT_EQ(read_file(bbs.data + "/HISTORY.DAT"), history);
  EXPECT_EQ(read_file(bbs.main + "/RENEGADE.DAT"), testing_support::system_record(e2e::data_path, 1));
  EXPECT_EQ(read_file(bbs.main + "/TORVANE.CFG"), bbs.setup);
  // The upper-case files were found and written, not joined by lower-case twins; no error log.
  EXPECT_EQ(e2e::names_in(bbs.main), (std::vector<std::string>{"DATA", "RENEGADE.DAT", "TORVANE.CFG"}));
  EXPECT_EQ(e2e::names_in(bbs.data), (std::vector<std::string>{"HISTORY.DAT", "LASTON.DAT"}));

  expect_banner(*r);
  expect_answer(*r, 5, "logon localy?", "Yes");
  expect_answer(*r, 6, "update files?", "Yes");
  expect_blank_rows(*r, 7, 25);
  EXPECT_EQ(r->cursor_row, 7);
  EXPECT_EQ(r->cursor_column, 1);
  EXPECT_EQ(r->bells, 0);
  EXPECT_FALSE(e2e::has_standard_message(r->output));
  expect_raw_while_waiting();
  e2e::expect_terminal_restored(*r);
}

TEST_F(TorvaneTerminal, YesNoKeepsTheLogonOnlyAndEndsWithOne) {
  run({{question_1, "Y"}, {question_2, "n"}});
  // Exit code 1 tells this end from a No to the first question, which gives 0.
  EXPECT_EQ(r->exit_code, 1) << e2e::screen_dump(*r);

  // The logon is already kept when the second question is refused; only the other two files stay
  // as they were.
  EXPECT_EQ(read_file(bbs.data + "/LASTON.DAT"), sysop_record() + bbs.laston);
  EXPECT_EQ(read_file(bbs.data + "/HISTORY.DAT"), bbs.history);
  EXPECT_EQ(read_file(bbs.main + "/RENEGADE.DAT"), bbs.renegade);
  EXPECT_EQ(e2e::names_in(bbs.main), (std::vector<std::string>{"DATA", "RENEGADE.DAT", "TORVANE.CFG"}));

  expect_banner(*r);
  expect_answer(*r, 5, "logon localy?", "Yes");
  expect_answer(*r, 6, "update files?", "No");
  EXPECT_EQ(row_text(*r, 7), "");
  EXPECT_EQ(row_text(*r, 8), "     No Changes made.");
  // Five leading spaces and the 16 characters of the message make 21 columns; the spaces must
  // carry the colour too.
  for (int c = 1; c <= 21; ++c) {
    EXPECT_EQ(cell_at(*r, c, 8).fg, 5) << "column " << c;
    EXPECT_FALSE(cell_at(*r, c, 8).blink) << "column " << c;
  }
  expect_blank_rows(*r, 9, 25);
  EXPECT_EQ(r->cursor_row, 9);
  EXPECT_EQ(r->cursor_column, 1);
  EXPECT_EQ(r->bells, 5) << "one bell per alarm tone";
  // The alarm (450 ms) and the exit handler's pause after exit code 1 (1000 ms) really pass.
  EXPECT_GE(r->elapsed_ms, 1400);
  expect_raw_while_waiting();
  e2e::expect_terminal_restored(*r);
}

TEST_F(TorvaneTerminal, NoChangesNothingAndBlinksRed) {
  run({{question_1, "N"}});
  EXPECT_EQ(r->exit_code, 0) << e2e::screen_dump(*r);

  EXPECT_EQ(read_file(bbs.data + "/LASTON.DAT"), bbs.laston);
  EXPECT_EQ(read_file(bbs.data + "/HISTORY.DAT"), bbs.history);
  EXPECT_EQ(read_file(bbs.main + "/RENEGADE.DAT"), bbs.renegade);
  EXPECT_EQ(e2e::names_in(bbs.main), (std::vector<std::string>{"DATA", "RENEGADE.DAT", "TORVANE.CFG"}));

  expect_banner(*r);
  expect_answer(*r, 5, "logon localy?", "No");
  // With one question asked, the blank row and the message stand one row higher than after Yes and
  // No.
  EXPECT_EQ(row_text(*r, 6), "");
  EXPECT_EQ(row_text(*r, 7), "     No Changes made.");
  for (int c = 1; c <= 21; ++c) {
    // Red and blinking here, where the refusal of the second question gives steady magenta.
    EXPECT_EQ(cell_at(*r, c, 7).fg, 4) << "column " << c;
    EXPECT_EQ(cell_at(*r, c, 7).bg, 0) << "column " << c;
    EXPECT_TRUE(cell_at(*r, c, 7).blink) << "column " << c;
  }
  expect_blank_rows(*r, 8, 25);
  // The text ends at column 22; the shell's prompt comes back on a line of its own.
  EXPECT_EQ(r->output.substr(r->output.size() - 2), "\r\n");
  EXPECT_EQ(r->cursor_row, 8);
  EXPECT_EQ(r->cursor_column, 1);
  EXPECT_EQ(r->bells, 5) << "one bell per alarm tone";
  // Only the 450 ms alarm is waited for, less a small margin: exit code 0 brings no pause of the
  // exit handler.
  EXPECT_GE(r->elapsed_ms, 440);
  expect_raw_while_waiting();
  e2e::expect_terminal_restored(*r);
}

// The setup file read at the start is gone when the first Y comes: the fatal message, a bell,
// exit code 1 after the pauses, and no BBS file touched.
TEST_F(TorvaneTerminal, SetupFileGoneAfterTheFirstYesGivesTheFatalMessage) {
  // The third member names the file that is taken away at this step. No second step is given,
  // because the run ends before the second question.
  run({{question_1, "Y", bbs.main + "/TORVANE.CFG"}});
  EXPECT_EQ(r->exit_code, 1) << e2e::screen_dump(*r);

  // Even the logon record is missing, so the setup file is needed before the first write.
  EXPECT_EQ(read_file(bbs.data + "/LASTON.DAT"), bbs.laston);
  EXPECT_EQ(read_file(bbs.data + "/HISTORY.DAT"), bbs.history);
  EXPECT_EQ(read_file(bbs.main + "/RENEGADE.DAT"), bbs.renegade);
  EXPECT_EQ(e2e::names_in(bbs.main), (std::vector<std::string>{"DATA", "RENEGADE.DAT"}));

  expect_banner(*r);
  expect_answer(*r, 5, "logon localy?", "Yes");
  EXPECT_EQ(row_text(*r, 6), "");
  EXPECT_EQ(row_text(*r, 7), " Error : TORVANE.CFG not found.");
  // The message is 31 columns long with its leading space.
  for (int c = 1; c <= 31; ++c) EXPECT_EQ(cell_at(*r, c, 7).fg, 5) << "column " << c;
  expect_blank_rows(*r, 8, 25);
  EXPECT_EQ(r->cursor_row, 8);
  EXPECT_EQ(r->cursor_column, 1);
  // The fatal message rings once, not the five times of the alarm.
  EXPECT_EQ(r->bells, 1);
  EXPECT_FALSE(e2e::has_standard_message(r->output));
  // The message's pause (100 ms) and the exit handler's (1000 ms) really pass.
  EXPECT_GE(r->elapsed_ms, 1100);
  e2e::expect_terminal_restored(*r);
}

}  // namespace
