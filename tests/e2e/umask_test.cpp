// Files the tools create under any umask: the owner may always write them (a DOS create never
// sets the read-only attribute), the rest of the mode follows the umask, and later runs can
// change them. The runs are root's too, so the tools' own read-only judgement is what is tested.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

#include "tests/e2e/e2e_bbs.h"
#include "tests/e2e/process_runs.h"

namespace {

int mode_of(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// What a create gives: 0666 under the umask, with the owner's write bit whatever it says.
int created_mode(int mask) { return (0666 & ~mask) | 0200; }

struct KelpwardUnderUmask : e2e::BbsTest<::testing::TestWithParam<int>> {};

TEST_P(KelpwardUnderUmask, WritesItsRecordAndTorvaneExtendsIt) {
  const int mask = GetParam();
  std::string laston = bbs.data + "/LASTON.DAT";
  ASSERT_EQ(std::remove(laston.c_str()), 0);
  e2e::ProcessPlan plan = e2e::process_plan("kelpward", bbs.data, "", e2e::sunday_0007);
  plan.umask = mask;
  e2e::ProcessResult r = e2e::run_process(plan);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_FALSE(e2e::has_standard_message(r.output)) << r.output;
  std::string made = bbs.data + "/laston.dat";
  EXPECT_EQ(read_file(made), e2e::kelpward_record("12:07a", 0));
  char modes[64];
  std::snprintf(modes, sizeof modes, "%04o, wanted %04o", mode_of(made), created_mode(mask));
  EXPECT_EQ(mode_of(made), created_mode(mask)) << modes;

  e2e::ProcessPlan next = e2e::process_plan("torvane", bbs.main, "yy", e2e::sunday_0007);
  next.umask = 022;
  r = e2e::run_process(next);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(read_file(made), e2e::sunday_record(e2e::fixture_sysop) + e2e::kelpward_record("12:07a", 0));
  EXPECT_EQ(access((bbs.main + "/ERROR.LOG").c_str(), F_OK), -1) << "a run failed";
}

INSTANTIATE_TEST_SUITE_P(Umasks, KelpwardUnderUmask, ::testing::Values(0277, 0222, 0077, 0022),
                         [](const ::testing::TestParamInfo<int>& i) {
                           char s[16];
                           std::snprintf(s, sizeof s, "umask%04o", i.param);
                           return std::string(s);
                         });

struct TorvaneUnderUmask : e2e::BbsTest<> {};

// The first failure creates ERROR.LOG under umask 0277: the report and the panel come, the exit
// code is the error's, and a later failure appends its report to the same log.
TEST_F(TorvaneUnderUmask, FirstFailureWritesItsReportAndPanel) {
  ASSERT_EQ(std::remove((bbs.data + "/HISTORY.DAT").c_str()), 0);
  e2e::RunPlan plan = e2e::plan_for("torvane", bbs.main, e2e::sunday_0007, {{"logon localy? (y/n) :", "y"}});
  plan.umask = 0277;
  auto r = std::make_unique<e2e::RunResult>();
  e2e::run_in_terminal(plan, *r);
  ASSERT_EQ(r->failure, "") << e2e::screen_dump(*r);
  ASSERT_TRUE(r->exited) << "signal " << r->signal;
  EXPECT_EQ(r->exit_code, 2);
  EXPECT_FALSE(e2e::has_standard_message(r->output)) << r->output;
  EXPECT_NE(e2e::row_of(*r, "class of error :"), 0) << "no panel:\n" << e2e::screen_dump(*r);
  EXPECT_EQ(e2e::row_of(*r, "File not found"), 11) << e2e::screen_dump(*r);
  int line_rows = 0;
  EXPECT_NE(e2e::failure_line_at(*r, 21, "torvane", &line_rows), "") << e2e::screen_dump(*r);
  EXPECT_EQ(r->cursor_row, 21 + line_rows);
  std::string log = bbs.main + "/ERROR.LOG";
  EXPECT_EQ(mode_of(log), created_mode(0277));
  std::string problem;
  EXPECT_EQ(e2e::whole_reports(read_file(log), 2, "DOS ERROR      File not found", &problem), 1);
  EXPECT_EQ(problem, "");
  e2e::expect_terminal_restored(*r);

  e2e::ProcessResult again = e2e::run_process(e2e::process_plan("torvane", bbs.main, "y", e2e::saturday_1230));
  ASSERT_EQ(again.failure, "");
  EXPECT_EQ(again.exit_code, 2) << again.output;
  EXPECT_EQ(e2e::whole_reports(read_file(log), 2, "DOS ERROR      File not found", &problem), 2);
  EXPECT_EQ(problem, "");
}

}  // namespace
