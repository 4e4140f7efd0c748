// The tools in a window larger than their 80 x 25 screen, full of a shell's earlier output: the
// run clears the whole window, draws the screen at its top left as in an 80 x 25 terminal, and
// leaves the prompt right after its last line. A window smaller than the screen is cleared too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/e2e_bbs.h"

namespace {

using e2e::cell_at;

// Every row of the window full of text, some of it on a coloured background, the shell's prompt
// on the last row: what a busy terminal shows when a tool is started from it.
std::string busy_window(int rows, int columns) {
  std::string s;
  for (int row = 1; row <= rows; ++row) {
    char at[16];
    std::snprintf(at, sizeof at, "\x1b[%d;1H", row);
    s += at;
    if (row % 4 == 0) s += "\x1b[44;33m";
    std::string line = "earlier " + std::to_string(row) + " ";
    while (static_cast<int>(line.size()) < columns) line += static_cast<char>('a' + (line.size() + row) % 26);
    s += line.substr(0, static_cast<size_t>(columns)) + "\x1b[0m";
  }
  char prompt[16];
  std::snprintf(prompt, sizeof prompt, "\x1b[%d;1H", rows);
  return s + prompt + "\x1b[2K$ ";
}

std::string at(int column, int row) {
  return "at column " + std::to_string(column) + ", row " + std::to_string(row) + ": ";
}

bool blank(const e2e::Cell& c) { return c.glyph == " " && c.bg == 0 && !c.blink; }

struct WindowCase {
  const char* name;
  const char* program;
  std::vector<e2e::KeyStep> steps;
  bool without_history;  // history.dat removed: Torvane fails with file not found, the panel shows
  int exit_code;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

const char* const question_1 = "Do you wish to logon localy?";
const char* const question_2 = "Do you wish to update files?";

class LargerWindow : public e2e::BbsTest<::testing::TestWithParam<WindowCase>> {
 protected:
  std::unique_ptr<e2e::RunResult> run(int rows, int columns, bool busy) {
    const WindowCase& c = GetParam();
    // A fresh BBS for each run, so both runs find the same files.
    e2e::remove_bbs(bbs);
    e2e::make_bbs(bbs);
    if (c.without_history) unlink((bbs.data + "/HISTORY.DAT").c_str());
    std::string dir = std::string(c.program) == "kelpward" ? bbs.data : bbs.main;
    e2e::RunPlan plan = e2e::plan_for(c.program, dir, e2e::sunday_0007, c.steps);
    plan.rows = rows;
    plan.columns = columns;
    if (busy) plan.earlier_screen = busy_window(rows, columns);
    auto r = std::make_unique<e2e::RunResult>();
    e2e::run_in_terminal(plan, *r);
    EXPECT_EQ(r->failure, "") << e2e::screen_dump(*r);
    EXPECT_TRUE(r->exited && r->exit_code == c.exit_code) << "exit code " << r->exit_code << "\n"
                                                          << e2e::screen_dump(*r);
    return r;
  }
};

TEST_P(LargerWindow, ClearsTheWholeWindowAndDrawsTheScreenAtItsTopLeft) {
  auto plain = run(e2e::screen_rows, e2e::screen_columns, false);
  auto r = run(35, 120, true);
  ASSERT_FALSE(HasFailure());
  std::string dump = e2e::screen_dump(*r);
  // Nothing from before the run is left, right of the screen or below it.
  int stale = 0;
  std::string first;
  for (int row = 1; row <= r->rows; ++row) {
    for (int column = 1; column <= r->columns; ++column) {
      const e2e::Cell& c = cell_at(*r, column, row);
      if ((row <= e2e::screen_rows && column <= e2e::screen_columns) || blank(c)) continue;
      if (stale++ == 0) first = at(column, row) + "\"" + c.glyph + "\" on " + std::to_string(c.bg);
    }
  }
  EXPECT_EQ(stale, 0) << "cells outside the screen not blank, the first " << first << "\n" << dump;
  // The screen itself is the one an 80 x 25 terminal shows, cell for cell.
  int differing = 0;
  for (int row = 1; row <= e2e::screen_rows; ++row) {
    for (int column = 1; column <= e2e::screen_columns; ++column) {
      const e2e::Cell& want = cell_at(*plain, column, row);
      const e2e::Cell& got = cell_at(*r, column, row);
      if (got.glyph == want.glyph && got.fg == want.fg && got.bg == want.bg && got.blink == want.blink) continue;
      if (differing++ == 0)
        first = at(column, row) + "\"" + got.glyph + "\" " + std::to_string(got.fg) + " on " + std::to_string(got.bg) +
                ", not \"" + want.glyph + "\" " + std::to_string(want.fg) + " on " + std::to_string(want.bg);
    }
  }
  EXPECT_EQ(differing, 0) << "cells of the screen unlike an 80 x 25 terminal's, the first " << first << "\n"
                          << dump << "80 x 25:\n" << e2e::screen_dump(*plain);
  // The prompt comes right after the last line the tool drew, with nothing below it.
  EXPECT_EQ(r->cursor_row, plain->cursor_row) << dump;
  EXPECT_EQ(r->cursor_column, 1) << dump;
  EXPECT_NE(e2e::row_text(*r, r->cursor_row - 1), "") << "the row above the prompt is empty\n" << dump;
  for (int row = r->cursor_row; row <= r->rows; ++row)
    if (!e2e::row_text(*r, row).empty()) {
      ADD_FAILURE() << "row " << row << " below the prompt is not empty\n" << dump;
      break;
    }
  e2e::expect_terminal_restored(*r);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, LargerWindow,
    ::testing::Values(WindowCase{"Logon", "torvane", {{question_1, "y"}, {question_2, "y"}}, false, 0},
                      WindowCase{"Panel", "torvane", {{question_1, "y"}}, true, 2},
                      WindowCase{"Kelpward", "kelpward", {}, false, 0}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

}  // namespace
