// The tools in a window larger than their 80 x 25 screen, full of a shell's earlier output: the
// run clears the whole window, draws the screen at its top left as in an 80 x 25 terminal, and
// leaves the prompt right after its last line. A window smaller than the screen is blanked whole,
// as it always was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/e2e_bbs.h"

namespace {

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
    if (busy) plan.earlier_screen = e2e::busy_window(rows, columns);
    auto r = std::make_unique<e2e::RunResult>();
    e2e::run_in_terminal(plan, *r);
    EXPECT_EQ(r->failure, "") << e2e::screen_dump(*r);
    EXPECT_TRUE(r->exited && r->exit_code == c.exit_code) << "exit code " << r->exit_code << "\n"
                                                          << e2e::screen_dump(*r);
    // Each run has a directory of its own, which its failure line names.
    EXPECT_EQ(e2e::remove_failure_line(*r, c.program), c.exit_code >= 2) << e2e::screen_dump(*r);
    return r;
  }
};

TEST_P(LargerWindow, ClearsTheWholeWindowAndDrawsTheScreenAtItsTopLeft) {
  auto plain = run(e2e::screen_rows, e2e::screen_columns, false);
  auto r = run(35, 120, true);
  ASSERT_FALSE(HasFailure());
  e2e::expect_window_owned(*plain, *r);
  e2e::expect_terminal_restored(*r);
}

TEST_P(LargerWindow, SmallerWindowIsBlankedWhole) {
  auto r = run(20, 60, true);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(e2e::row_of(*r, "earlier"), 0) << e2e::screen_dump(*r);
  EXPECT_EQ(e2e::row_of(*r, "$"), 0) << e2e::screen_dump(*r);
  e2e::expect_terminal_restored(*r);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, LargerWindow,
    ::testing::Values(WindowCase{"Logon", "torvane", {{question_1, "y"}, {question_2, "y"}}, false, 0},
                      WindowCase{"Panel", "torvane", {{question_1, "y"}}, true, 2},
                      WindowCase{"Kelpward", "kelpward", {}, false, 0}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

}  // namespace
