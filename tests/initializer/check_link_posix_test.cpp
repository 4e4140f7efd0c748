// Kelpward's --check where laston.dat is a link to nothing: the run's create never goes through a
// link, so the run fails with 2 there, and the check, running that step, says the same.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "initializer/check.h"
#include "initializer/steps.h"
#include "runtime/record_file.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;

TEST(KelpwardCheckLink, ALinkToNothingFailsAsTheRunFails) {
  TempDir dir{};
  make_temp_dir(dir);
  char saved_cwd[1024] = {};
  ASSERT_NE(getcwd(saved_cwd, sizeof saved_cwd), nullptr);
  ASSERT_EQ(chdir(dir.path), 0);
  ASSERT_EQ(symlink("nowhere.dat", "LASTON.DAT"), 0);

  initializer::RunState run{};
  runtime::StepFailure failed{0, 0, 0};
  EXPECT_FALSE(initializer::open_laston(run, failed));
  EXPECT_EQ(failed.code, 2);

  std::vector<std::string> lines;
  {
    ReportCapture report;
    EXPECT_EQ(initializer::run_check(), 2);
    lines = report.lines;
  }
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3], "laston.dat: this user may not replace it here: code 2 (DOS ERROR, File not found)\n");
  EXPECT_EQ(lines[4],
            "verdict: a run would fail with code 2 (DOS ERROR, File not found) and the standard message (exit code 2)\n");
  EXPECT_TRUE(entries_named(dir.path, "nowhere.dat").empty());
  EXPECT_EQ(chdir(saved_cwd), 0);
  remove_temp_dir(dir);
}

}  // namespace
