// NO_COLOR set and not empty: the same screen without a single colour sequence. Set but empty,
// or not set: colours as always.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_bbs.h"
#include "tests/support/sgr.h"

namespace {

struct ScreenCase {
  const char* name;
  const char* program;
  bool history_gone;  // Torvane's error panel instead of its questions
  std::vector<e2e::KeyStep> steps;
  int exit_code;
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

const ScreenCase screen_cases[] = {
    {"TorvaneBothYes", "torvane", false, {{"logon localy? (y/n) :", "Y"}, {"update files? (y/n) :", "Y"}}, 0},
    {"TorvaneErrorPanel", "torvane", true, {{"logon localy? (y/n) :", "Y"}}, 2},
    {"Kelpward", "kelpward", false, {}, 0},
};

// The SGR parameters that set a colour in every CSI ... m of the output.
std::vector<int> colour_parameters(const std::string& out) {
  std::vector<int> found;
  for (int p : testing_support::sgr_parameters(out))
    if (testing_support::sets_colour(p)) found.push_back(p);
  return found;
}

struct NoColour : e2e::BbsTest<::testing::TestWithParam<ScreenCase>> {
  std::unique_ptr<e2e::RunResult> run(std::vector<std::string> env) {
    const ScreenCase& c = GetParam();
    e2e::RunPlan plan = e2e::plan_on_fresh_bbs(bbs, c.program, c.history_gone, c.steps);
    plan.extra_env = std::move(env);
    auto r = std::make_unique<e2e::RunResult>();
    e2e::run_in_terminal(plan, *r);
    EXPECT_EQ(r->failure, "") << e2e::screen_dump(*r);
    EXPECT_TRUE(r->exited && r->exit_code == c.exit_code) << "exit code " << r->exit_code;
    e2e::expect_terminal_restored(*r);
    // Each run has a directory of its own, which its failure line names.
    EXPECT_EQ(e2e::remove_failure_line(*r, c.program), c.exit_code >= 2) << e2e::screen_dump(*r);
    return r;
  }
};

TEST_P(NoColour, DrawsTheSameScreenWithoutColour) {
  auto coloured = run({});
  auto plain = run({"NO_COLOR=1"});
  auto empty = run({"NO_COLOR="});
  ASSERT_FALSE(HasFatalFailure());

  EXPECT_FALSE(colour_parameters(coloured->output).empty()) << "the usual run shows no colour";
  std::vector<int> sent = colour_parameters(plain->output);
  EXPECT_TRUE(sent.empty()) << sent.size() << " colour parameters, the first " << (sent.empty() ? 0 : sent[0]);
  for (int row = 1; row <= e2e::screen_rows; ++row) {
    EXPECT_EQ(e2e::row_text(*plain, row, false), e2e::row_text(*coloured, row, false)) << "row " << row;
    for (int column = 1; column <= e2e::screen_columns; ++column) {
      const e2e::Cell& p = e2e::cell_at(*plain, column, row);
      const e2e::Cell& e = e2e::cell_at(*empty, column, row);
      const e2e::Cell& k = e2e::cell_at(*coloured, column, row);
      // The terminal's own colours everywhere; with NO_COLOR empty, every colour as usual.
      EXPECT_TRUE(p.fg == 7 && p.bg == 0) << "column " << column << ", row " << row << ": " << p.fg << " on " << p.bg;
      EXPECT_TRUE(e.glyph == k.glyph && e.fg == k.fg && e.bg == k.bg && e.blink == k.blink && e.bold == k.bold)
          << "column " << column << ", row " << row;
    }
  }
  EXPECT_EQ(plain->cursor_row, coloured->cursor_row);
  EXPECT_EQ(plain->cursor_column, coloured->cursor_column);
  EXPECT_EQ(empty->cursor_row, coloured->cursor_row);
  EXPECT_EQ(empty->cursor_column, coloured->cursor_column);
}

INSTANTIATE_TEST_SUITE_P(Screens, NoColour, ::testing::ValuesIn(screen_cases),
                         [](const ::testing::TestParamInfo<ScreenCase>& i) { return std::string(i.param.name); });

}  // namespace
