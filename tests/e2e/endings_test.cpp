// Every way a run ends leaves the shell's prompt a line of its own: the cursor at column 1 below
// everything written, a line end after text that stops inside a row, and the standard run-time
// error message exactly where the cursor stood, with nothing put in front of it; after a run-time
// error the failure line follows there, after a stop the line that names it, and the prompt
// comes below it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/e2e_bbs.h"

namespace {

const char* const question_1 = "logon localy? (y/n) :";
const char* const question_2 = "update files? (y/n) :";

enum class Setup { none, history_gone, laston_read_only, log_unopenable };

struct Ending {
  const char* name;
  const char* program;
  Setup setup;
  std::vector<e2e::KeyStep> steps;
  int exit_code;
  int cursor_row;       // where the prompt would start (column 1) without the failure line
  bool ends_mid_row;    // the last text stops inside a row: a line end must follow it
  int message_row;      // the row of the standard message, 0 for none
  const char* last_text;  // on the row above the cursor, or "" when not checked
  bool failure_line = false;  // a run-time error: the failure line starts at cursor_row
  const char* stop_line = "";  // else a stop's line that starts there, or "" for none
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

std::vector<Ending> endings() {
  return {
      {"TorvaneBothYes", "torvane", Setup::none, {{question_1, "Y"}, {question_2, "Y"}}, 0, 7, false, 0,
       "Do you wish to update files? (y/n) : Yes"},
      {"TorvaneFirstNo", "torvane", Setup::none, {{question_1, "N"}}, 0, 8, true, 0, "     No Changes made."},
      {"TorvaneSecondNo", "torvane", Setup::none, {{question_1, "Y"}, {question_2, "N"}}, 1, 9, false, 0,
       "     No Changes made."},
      {"TorvaneFatalMessage", "torvane", Setup::none, {{question_1, "Y", "TORVANE.CFG"}}, 1, 8, false, 0,
       " Error : TORVANE.CFG not found."},
      {"TorvaneErrorPanel", "torvane", Setup::history_gone, {{question_1, "Y"}}, 2, 21, false, 0, "", true},
      {"TorvaneLostReport", "torvane", Setup::log_unopenable, {{question_1, "Y"}}, 105, 7, false, 6, "", true},
      {"KelpwardDone", "kelpward", Setup::none, {}, 0, 6, false, 0, "Laston.dat created"},
      {"KelpwardRuntimeError", "kelpward", Setup::laston_read_only, {}, 5, 5, false, 4, "", true},
      {"KelpwardBreak", "kelpward", Setup::none, {{"Creating file :", "\x03"}}, 255, 5, false, 0,
       "Creating file : ^C", false, "kelpward: stopped by the break key (Ctrl-C); exit code 255"},
  };
}

struct RunEnding : e2e::BbsTest<::testing::TestWithParam<Ending>> {};

TEST_P(RunEnding, LeavesThePromptALineOfItsOwn) {
  const Ending& e = GetParam();
  bool torvane = std::string(e.program) == "torvane";
  std::string dir = torvane ? bbs.main : bbs.data;
  switch (e.setup) {
    case Setup::none: break;
    case Setup::history_gone: ASSERT_EQ(std::remove((bbs.data + "/HISTORY.DAT").c_str()), 0); break;
    case Setup::laston_read_only: ASSERT_EQ(chmod((bbs.data + "/LASTON.DAT").c_str(), 0444), 0); break;
    case Setup::log_unopenable:
      ASSERT_EQ(std::remove((bbs.data + "/HISTORY.DAT").c_str()), 0);
      ASSERT_EQ(mkdir((bbs.main + "/ERROR.LOG").c_str(), 0755), 0);
      break;
  }
  std::vector<e2e::KeyStep> steps = e.steps;
  for (auto& s : steps)
    if (!s.remove.empty()) s.remove = dir + "/" + s.remove;
  auto r = std::make_unique<e2e::RunResult>();
  e2e::run_in_terminal(e2e::plan_for(e.program, dir, e2e::sunday_0007, steps), *r);
  ASSERT_EQ(r->failure, "") << e2e::screen_dump(*r);
  ASSERT_TRUE(r->exited) << "signal " << r->signal;
  EXPECT_EQ(r->exit_code, e.exit_code) << e2e::screen_dump(*r);

  int line_rows = 0;
  std::string line = e2e::failure_line_at(*r, e.cursor_row, e.program, &line_rows);
  EXPECT_EQ(line != "", e.failure_line) << e2e::screen_dump(*r);
  if (e.stop_line[0] != '\0') {
    EXPECT_EQ(e2e::row_text(*r, e.cursor_row), e.stop_line) << e2e::screen_dump(*r);
    line_rows = 1;
  }
  EXPECT_EQ(r->cursor_column, 1) << e2e::screen_dump(*r);
  EXPECT_EQ(r->cursor_row, e.cursor_row + line_rows) << e2e::screen_dump(*r);
  // Nothing at or below the cursor: the prompt neither joins nor overwrites a text.
  for (int row = r->cursor_row; row >= 1 && row <= e2e::screen_rows; ++row)
    EXPECT_EQ(e2e::row_text(*r, row), "") << "row " << row << "\n" << e2e::screen_dump(*r);
  if (e.last_text[0] != '\0' && r->cursor_row > 1) {
    EXPECT_EQ(e2e::row_text(*r, r->cursor_row - 1 - (e.stop_line[0] != '\0' ? 1 : 0)), e.last_text)
        << e2e::screen_dump(*r);
  }
  if (e.ends_mid_row) {
    ASSERT_GE(r->output.size(), 2u);
    EXPECT_EQ(r->output.substr(r->output.size() - 2), "\r\n") << "no line end after the last text";
  }

  char message[120];
  // The failure line (standard error) may follow the message, nothing else.
  std::snprintf(message, sizeof message, "Runtime error %03d at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n(%s: [^\r\n]*\r\n)?$",
                e.exit_code, e.program);
  bool has_message = std::regex_search(e2e::unfolded(r->output), std::regex(message));
  EXPECT_EQ(has_message, e.message_row != 0) << r->output;
  EXPECT_EQ(e2e::has_standard_message(r->output), e.message_row != 0) << r->output;
  if (e.message_row != 0) {
    // Where the cursor stood after the run's last text: column 1 of the row below it.
    EXPECT_EQ(e2e::row_of(*r, "Runtime error "), e.message_row) << e2e::screen_dump(*r);
    EXPECT_EQ(e2e::column_of(*r, e.message_row, "Runtime error "), 1) << e2e::screen_dump(*r);
    EXPECT_NE(e2e::row_text(*r, e.message_row - 1), "") << "a line was put in before the message\n"
                                                        << e2e::screen_dump(*r);
  }
  e2e::expect_terminal_restored(*r);
}

INSTANTIATE_TEST_SUITE_P(Endings, RunEnding, ::testing::ValuesIn(endings()),
                         [](const ::testing::TestParamInfo<Ending>& i) { return std::string(i.param.name); });

}  // namespace
