// Torvane's --check where ERROR.LOG is a link to nothing: the exit handler's create never goes
// through a link, so a failed run cannot report and ends with 105; the check, running that open,
// says the same.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "logon/check.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/bbs_tree.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;

TEST(CheckErrorLogLink, ALinkToNothingTakesNoReport) {
  BbsTree tree;
  ASSERT_EQ(tree.enter(), "");
  const std::string& main_dir = tree.main_dir;
  write_file(main_dir + "/RENEGADE.DAT", system_record("DATA\\", 7));
  write_file(main_dir + "/TORVANE.CFG", "The Sysop\r\nThe Moon\r\n");
  write_file(main_dir + "/DATA/HISTORY.DAT", history_file(3, 41));
  ASSERT_EQ(symlink("nowhere.log", "ERROR.LOG"), 0);
  {
    ReportCapture report;
    EXPECT_EQ(logon::run_check(), 105);
    EXPECT_EQ(report.starting("ERROR.LOG: none"),
              "ERROR.LOG: none in " + main_dir + "; it cannot be created there: code 2 (DOS ERROR, File not found)\n");
    EXPECT_EQ(report.starting("ERROR.LOG: it"), "ERROR.LOG: it cannot take the report: the standard message, no panel, code 105\n");
    EXPECT_EQ(report.starting("verdict: "),
              "verdict: a run would fail at laston.dat with code 2 (DOS ERROR, File not found) (exit code 105)\n");
  }
  EXPECT_TRUE(entries_named(main_dir, "nowhere.log").empty());
  tree.leave();
}

}  // namespace
