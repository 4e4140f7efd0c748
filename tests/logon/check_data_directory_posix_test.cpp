// --check's data directory line, by each rule the resolver applied, from what the resolver
// reported: the directory, the rule, the base the search found, the component that stopped it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "logon/check.h"
#include "testkit/portable.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/bbs_tree.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;

struct CheckDataDirectory : ::testing::Test, BbsTree {
  ReportCapture report;

  void SetUp() override {
    names = NameCase::dos;
    ASSERT_EQ(enter(), "");
    put_all({.callers = 2});
    remove(BbsFile::system);  // each test gives the data path it is about
  }
  void TearDown() override { leave(); }
};

TEST_F(CheckDataDirectory, EachRuleInItsOwnWords) {
  char cwd[1024];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string rg = cwd;
  const std::string t = rg.substr(0, rg.size() - 3);  // the directory that holds RG
  const std::string code_3 = ": code 3 (DOS ERROR, Path not found)";
  struct Case {
    std::string data_path;
    int exit_code;
    std::string line;
  } cases[] = {
      {"DATA\\", 0, "data directory: " + rg + "/DATA (relative to the current directory)"},
      {"data/", 0, "data directory: " + rg + "/DATA (relative to the current directory)"},
      {rg + "/DATA/", 0, "data directory: " + rg + "/DATA (a host path, taken as it is)"},
      {"C:\\RG\\DATA\\", 0,
       "data directory: " + rg + "/DATA (the nearest holding RG/DATA at or above here: " + t +
           ")"},
      {"\\RG\\DATA\\", 0,
       "data directory: " + rg + "/DATA (the nearest holding RG/DATA at or above here: " + t +
           ")"},
      {"C:\\DATA\\", 0,
       "data directory: " + rg + "/DATA (the nearest holding DATA at or above here: " + rg +
           ")"},
      {"NODATA\\", 3, "data directory: `NODATA\\history.dat`: no NODATA (any case) in " + rg + code_3},
      {"DATA\\HISTORY.DAT\\", 3,
       "data directory: `DATA\\HISTORY.DAT\\history.dat`: HISTORY.DAT in " + rg + "/DATA is no directory" + code_3},
      {rg + "/NONE/", 3, "data directory: `" + rg + "/NONE/history.dat`: no NONE (any case) in " + rg + code_3},
      {"C:\\NOWHERE\\", 3,
       "data directory: `C:\\NOWHERE\\history.dat`: nowhere at or above " + rg + " holds its directories" + code_3},
      // The search's best partial match names the first missing part, and where it was sought.
      {"C:\\RG\\NODATA\\", 3, "data directory: `C:\\RG\\NODATA\\history.dat`: no NODATA (any case) in " + rg + code_3},
      {"C:\\RG\\TORVANE.CFG\\", 3,
       "data directory: `C:\\RG\\TORVANE.CFG\\history.dat`: TORVANE.CFG in " + rg + " is no directory" + code_3},
      {"\\\\SERVER\\SHARE\\", 3,
       "data directory: `\\\\SERVER\\SHARE\\history.dat`: no share of that name" + code_3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data_path);
    write_file(main_dir + "/RENEGADE.DAT", system_record(c.data_path, 7));
    report.lines.clear();
    EXPECT_EQ(logon::run_check(), c.exit_code);
    EXPECT_EQ(report.starting("data directory: "), c.line + "\n");
    // The partial match's second line says where the search stopped; no note for a directory
    // below the current one.
    if (c.data_path.rfind("C:\\RG\\", 0) == 0 && c.exit_code == 3) {
      EXPECT_EQ(report.starting("data directory: that"),
                "data directory: that is the nearest place at or above here that holds RG\n");
    }
    EXPECT_EQ(report.starting("note: the data directory"), "");
  }
}

// A data directory that the search finds above the current directory (the tree was moved and
// the old copy is still there) is noted, with the verdict as it was.
TEST_F(CheckDataDirectory, ADataDirectoryOutsideTheCurrentOneIsNoted) {
  const std::string below = main_dir + "/NODE1";
  runtime::make_directory(below.c_str());
  write_file(below + "/TORVANE.CFG", "The Sysop\r\nThe Moon\r\n");
  write_file(below + "/RENEGADE.DAT", system_record("C:\\RG\\DATA\\", 7));
  ASSERT_EQ(chdir(below.c_str()), 0);
  EXPECT_EQ(logon::run_check(), 0);
  EXPECT_EQ(report.starting("note: the data directory"), "note: the data directory lies outside the current directory\n");
  EXPECT_EQ(report.starting("note: a run writes"),
            "note: a run writes there all the same; it may be another copy of the BBS\n");
  EXPECT_EQ(report.starting("verdict: "), "verdict: a logon here would succeed (exit code 0)\n");
}

// Without its final backslash the data path's last directory becomes part of the name: a run
// looks for DATAhistory.dat in RG, and the check says so with that very name.
TEST_F(CheckDataDirectory, ADataPathWithoutItsSeparatorNamesTheFileARunOpens) {
  char cwd[1024];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  write_file(main_dir + "/RENEGADE.DAT", system_record("C:\\RG\\DATA", 7));
  EXPECT_EQ(logon::run_check(), 2);
  EXPECT_EQ(report.starting("note: the data path"),
            "note: the data path does not end in \\, so a run opens `DATAhistory.dat` and `DATAlaston.dat`\n");
  EXPECT_EQ(report.starting("history.dat: no "),
            "history.dat: no DATAhistory.dat (any case) in " + std::string(cwd) + ": code 2 (DOS ERROR, File not found)\n");
  EXPECT_EQ(report.starting("verdict: ").rfind("verdict: a run would fail at history.dat with code 2", 0), 0u);
  // With the separator there is no note.
  write_file(main_dir + "/RENEGADE.DAT", system_record("C:\\RG\\DATA\\", 7));
  report.lines.clear();
  EXPECT_EQ(logon::run_check(), 0);
  EXPECT_EQ(report.starting("note: "), "");
}

}  // namespace
