// Kelpward run for real in a pseudo-terminal, and the file it leaves extended by Torvane.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <iterator>
#include <memory>

#include "tests/e2e/e2e_bbs.h"
#include "tests/support/bbs_fixture.h"

namespace {

using e2e::cell_at;
using e2e::row_text;

// One cell of the screen after a run that went well. Columns and rows count from 1, and background
// and blink have no field because the loop that uses this expects background 0 and no blink for
// each entry.
struct ColourCase {
  int column, row;
  const char* glyph;
  int fg;
};

// Samples at the places where the colour changes, not every cell. A column counts characters, not
// bytes: in "TORVANE (v0.05ß)" the ß is the 15th character and the closing bracket the 16th,
// though ß takes two bytes in UTF-8. Words of the banner go 11, 3, 8 over their first three
// letters, as T, O, R and L, a, s show. A change to the wording moves the columns after it.
const ColourCase screen_colours[] = {
    {1, 1, "T", 11}, {2, 1, "O", 3}, {3, 1, "R", 8}, {9, 1, "(", 5}, {10, 1, "v", 13},
    {15, 1, "\u00df", 13}, {16, 1, ")", 5}, {18, 1, "(", 3}, {19, 1, "1", 11}, {40, 1, ")", 3},
    {1, 2, "(", 1}, {2, 2, "R", 9}, {10, 2, ")", 1}, {12, 2, "L", 11}, {13, 2, "a", 3},
    {14, 2, "s", 8}, {23, 2, "C", 11}, {24, 2, "r", 3}, {25, 2, "e", 8},
    {1, 4, "C", 3}, {15, 4, ":", 3}, {17, 4, "D", 15}, {20, 4, "e", 15},
    {1, 5, "L", 3}, {18, 5, "d", 3},
};

// Gives each test an empty directory and a result of its own; the BBS tree is made only by the
// test that needs it.
class KelpwardTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string missing = e2e::missing_dependency();
    // FAIL leaves SetUp at once and GoogleTest then skips the test body, so a missing tool shows
    // as a failure and not as a skipped test.
    if (!missing.empty()) FAIL() << missing;
    make_temp_dir(dir);
  }
  void TearDown() override {
    remove_temp_dir(dir);
    if (bbs_made) e2e::remove_bbs(bbs);
  }

  // Leaves the exit code to the caller, since one of the tests expects 5. The ASSERTs return from
  // this helper only, not from the test that called it.
  void run(const std::string& where, const char* fake_time) {
    e2e::run_in_terminal(e2e::plan_for("kelpward", where, fake_time), *r);
    ASSERT_EQ(r->failure, "") << e2e::screen_dump(*r);
    ASSERT_TRUE(r->exited) << "signal " << r->signal;
  }

  TempDir dir;
  e2e::Bbs bbs;
  bool bbs_made = false;
  // Each further run in a test writes into this same object, so what one run showed has to be
  // checked before the next starts.
  std::unique_ptr<e2e::RunResult> r = std::make_unique<e2e::RunResult>();
};

TEST_F(KelpwardTerminal, CreatesTheFileAndShowsItsProgress) {
  // One time in the first hour of the day and one after noon, where a 12-hour clock shows 12 both
  // times and only the a or p tells them apart. Both runs use the same directory, so the second
  // also has to replace the file the first one left.
  struct {
    const char* fake_time;
    const char* stamp;
    int day_of_week;
  } const cases[] = {{e2e::sunday_0007, "12:07a", 0}, {e2e::saturday_1230, "12:30p", 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fake_time);
    run(dir.path, c.fake_time);
    EXPECT_EQ(r->exit_code, 0) << e2e::screen_dump(*r);
    EXPECT_EQ(read_file(std::string(dir.path) + "/laston.dat"), e2e::kelpward_record(c.stamp, c.day_of_week));
    // The whole listing is compared, so a leftover work file or a log would fail here.
    EXPECT_EQ(e2e::names_in(dir.path), std::vector<std::string>{"laston.dat"});

    EXPECT_EQ(row_text(*r, 1), "TORVANE (v0.05\u00df) (10-05 Exp - 05-11 Exp)");
    EXPECT_EQ(row_text(*r, 2), "(Renegade) Laston.dat Creater");
    EXPECT_NE(row_text(*r, 3), "") << "row 3 of the banner is empty";
    EXPECT_EQ(row_text(*r, 4), "Creating file : Done");
    EXPECT_EQ(row_text(*r, 5), "Laston.dat created");
    for (int row = 6; row <= 25; ++row) EXPECT_EQ(row_text(*r, row), "") << "row " << row;
    for (const ColourCase& k : screen_colours) {
      const e2e::Cell& cell = cell_at(*r, k.column, k.row);
      EXPECT_EQ(cell.glyph, k.glyph) << "column " << k.column << ", row " << k.row;
      EXPECT_EQ(cell.fg, k.fg) << "column " << k.column << ", row " << k.row;
      EXPECT_EQ(cell.bg, 0) << "column " << k.column << ", row " << k.row;
      EXPECT_FALSE(cell.blink) << "column " << k.column << ", row " << k.row;
    }
    EXPECT_EQ(r->cursor_row, 6);
    EXPECT_EQ(r->cursor_column, 1);
    EXPECT_EQ(r->bells, 1) << "the 1000 Hz tone as one bell";
    EXPECT_FALSE(e2e::has_standard_message(r->output));
    e2e::expect_terminal_restored(*r);
  }
}

TEST_F(KelpwardTerminal, ReplacesAnUpperCaseLastonOfManyCallers) {
  std::string path = std::string(dir.path) + "/LASTON.DAT";
  // Forty callers make the old file longer than the single record expected below, so a rewrite
  // that did not cut the file would leave old records behind it. The listing then shows that the
  // upper-case name was reused and no second laston.dat made beside it.
  write_file(path, testing_support::laston_file(40));
  run(dir.path, e2e::sunday_0007);
  EXPECT_EQ(r->exit_code, 0) << e2e::screen_dump(*r);
  EXPECT_EQ(read_file(path), e2e::kelpward_record("12:07a", 0));
  EXPECT_EQ(e2e::names_in(dir.path), std::vector<std::string>{"LASTON.DAT"});
  e2e::expect_terminal_restored(*r);
}

// A directory of that name refuses the creation for root too.
TEST_F(KelpwardTerminal, ADirectoryInTheWayEndsWithAccessDenied) {
  std::string path = std::string(dir.path) + "/laston.dat";
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  run(dir.path, e2e::sunday_0007);
  EXPECT_EQ(r->exit_code, 5) << e2e::screen_dump(*r);
  EXPECT_NE(r->output.find("Runtime error 005 at "), std::string::npos) << r->output;
  EXPECT_TRUE(e2e::has_standard_message(r->output)) << r->output;
  // The raw output is searched as well as the screen, since text drawn and then wiped would be
  // missing from the screen alone.
  EXPECT_EQ(r->output.find("Creating file"), std::string::npos);
  EXPECT_EQ(e2e::row_of(*r, "Creating file"), 0) << e2e::screen_dump(*r);
  // The message follows the banner on the screen.
  EXPECT_EQ(row_text(*r, 1), "TORVANE (v0.05\u00df) (10-05 Exp - 05-11 Exp)");
  // The banner takes rows 1 to 3, so the message has to start on row 4 or lower.
  EXPECT_GT(e2e::row_of(*r, "Runtime error 005 at "), 3) << e2e::screen_dump(*r);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(e2e::names_in(path), std::vector<std::string>{});
  e2e::expect_terminal_restored(*r);
}

// The break check stays on: Ctrl-C after the record is written ends the run at the next console
// call with "^C", exit code 255 and no standard message, and the file keeps the record.
TEST_F(KelpwardTerminal, CtrlCEndsTheRunWith255) {
  // Calls run_in_terminal itself because run() has no way to pass keys; the key step ties Ctrl-C
  // to the moment "Creating file :" is on the screen.
  e2e::run_in_terminal(e2e::plan_for("kelpward", dir.path, e2e::sunday_0007, {{"Creating file :", "\x03"}}), *r);
  ASSERT_EQ(r->failure, "") << e2e::screen_dump(*r);
  ASSERT_TRUE(r->exited) << "signal " << r->signal;
  EXPECT_EQ(r->exit_code, 255);
  EXPECT_NE(e2e::row_of(*r, "^C"), 0) << e2e::screen_dump(*r);
  EXPECT_FALSE(e2e::has_standard_message(r->output)) << r->output;
  // What stopped it, on standard error after the terminal is handed back.
  const std::string line = "kelpward: stopped by the break key (Ctrl-C); exit code 255\r\n";
  // The size is tested first: with a shorter output the subtraction would wrap round and compare
  // would throw instead of failing the check.
  EXPECT_TRUE(r->output.size() > line.size() && r->output.compare(r->output.size() - line.size(), line.size(), line) == 0)
      << r->output;
  EXPECT_EQ(e2e::row_of(*r, "Laston.dat created"), 0) << e2e::screen_dump(*r);
  EXPECT_EQ(read_file(std::string(dir.path) + "/laston.dat"), e2e::kelpward_record("12:07a", 0));
  e2e::expect_terminal_restored(*r);
}

// Kelpward starts the list; Torvane's logon then goes in front of it.
TEST_F(KelpwardTerminal, TorvaneExtendsTheFileKelpwardMade) {
  // Set before make_bbs, so TearDown calls remove_bbs even if the making stops halfway.
  bbs_made = true;
  e2e::make_bbs(bbs);
  // Started in the data directory, where Kelpward replaces the fixture's list of callers with its
  // one record.
  run(bbs.data, e2e::saturday_1230);
  EXPECT_EQ(r->exit_code, 0) << e2e::screen_dump(*r);
  std::string kelpward = e2e::kelpward_record("12:30p", 6);
  // An ASSERT, because the final comparison expects these same bytes after Torvane's record.
  ASSERT_EQ(read_file(bbs.data + "/LASTON.DAT"), kelpward);

  e2e::run_in_terminal(e2e::plan_for("torvane", bbs.main, e2e::sunday_0007,
                                     {{"logon localy? (y/n) :", "Y"}, {"update files? (y/n) :", "Y"}}),
                       *r);
  ASSERT_EQ(r->failure, "") << e2e::screen_dump(*r);
  EXPECT_EQ(r->exit_code, 0) << e2e::screen_dump(*r);
  // The two runs have different times and days, 12:07a with 0 and 12:30p with 6, so records in the
  // wrong order could not pass.
  EXPECT_EQ(read_file(bbs.data + "/LASTON.DAT"),
            e2e::caller_record(e2e::fixture_sysop, e2e::fixture_location, "12:07a", 0, 0) + kelpward);
  EXPECT_EQ(e2e::names_in(bbs.data), (std::vector<std::string>{"HISTORY.DAT", "LASTON.DAT"}));
  e2e::expect_terminal_restored(*r);
}

}  // namespace
