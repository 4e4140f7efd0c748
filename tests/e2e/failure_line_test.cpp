// The failure line of a failed run, in a pseudo-terminal: for each broken tree a sysop meets, the
// line names the file, where the run looked for it and the code in words, and points to --check;
// everything before it (the panel, the standard message) is byte for byte what a run without
// standard error writes, ERROR.LOG is the same report, and a line that cannot be written leaves
// the exit code as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_bbs.h"
#include "tests/e2e/process_runs.h"
#include "tests/support/test_host.h"

namespace {

struct BrokenTree {
  const char* name;
  const char* program;
  std::function<void(e2e::Bbs&)> spoil;
  int exit_code;
  // The line expected, with MAIN and DATA standing for the tree's directories.
  const char* line;
};

void PrintTo(const BrokenTree& t, std::ostream* os) { *os << t.name; }

std::string main_file(const e2e::Bbs& b, const char* name) { return b.main + "/" + name; }
std::string data_file(const e2e::Bbs& b, const char* name) { return b.data + "/" + name; }

std::vector<BrokenTree> broken_trees() {
  return {
      {"history_missing", "torvane", [](e2e::Bbs& b) { unlink(data_file(b, "HISTORY.DAT").c_str()); }, 2,
       "torvane: history.dat (no history.dat (any case) in DATA): code 2 (DOS ERROR, File not found); try torvane --check"},
      // RG is there, DATA is not: the line names the first missing part and where it was sought.
      {"data_dir_missing", "torvane", [](e2e::Bbs& b) { ASSERT_EQ(rename(b.data.c_str(), (b.main + "/DATA.OLD").c_str()), 0); },
       3,
       "torvane: history.dat (`C:\\RG\\DATA\\history.dat`: no DATA (any case) in MAIN): code 3 (DOS ERROR, Path not "
       "found); try torvane --check"},
      {"data_path_unresolved", "torvane",
       [](e2e::Bbs& b) {
         ASSERT_EQ(rename(b.data.c_str(), (b.main + "/DATA.OLD").c_str()), 0);
         // Nothing named RG at or above the main directory: the tree's own is renamed.
         ASSERT_EQ(rename(b.main.c_str(), (b.main + "BBS").c_str()), 0);
         b.main += "BBS";
         b.data = b.main + "/DATA";
       },
       3,
       "torvane: history.dat (`C:\\RG\\DATA\\history.dat`: nowhere at or above MAIN holds its directories): "
       "code 3 (DOS ERROR, Path not found); try torvane --check"},
      {"laston_read_only", "torvane", [](e2e::Bbs& b) { ASSERT_EQ(chmod(data_file(b, "LASTON.DAT").c_str(), 0444), 0); },
       5, "torvane: laston.dat (DATA/LASTON.DAT: no write bit at all): code 5 (DOS ERROR, File access denied); try "
       "torvane --check"},
      {"renegade_short", "torvane",
       [](e2e::Bbs& b) { ASSERT_EQ(truncate(main_file(b, "RENEGADE.DAT").c_str(), 9470), 0); }, 100,
       "torvane: renegade.dat (MAIN/RENEGADE.DAT): code 100 (I/O ERROR, Disk error, read past typed eof); try "
       "torvane --check"},
      // A full disk: every write to /dev/full is refused for want of space.
      {"laston_on_a_full_disk", "torvane",
       [](e2e::Bbs& b) {
         unlink(data_file(b, "LASTON.DAT").c_str());
         ASSERT_EQ(symlink("/dev/full", data_file(b, "LASTON.DAT").c_str()), 0);
       },
       101, "torvane: laston.dat (DATA/LASTON.DAT): code 101 (I/O ERROR, Disk write error); try torvane --check"},
      {"error_log_read_only", "torvane",
       [](e2e::Bbs& b) {
         unlink(data_file(b, "HISTORY.DAT").c_str());
         write_file(main_file(b, "ERROR.LOG"), "an earlier report\r\n");
         ASSERT_EQ(chmod(main_file(b, "ERROR.LOG").c_str(), 0444), 0);
       },
       105,
       "torvane: history.dat (no history.dat (any case) in DATA): code 2 (DOS ERROR, File not found); ERROR.LOG (MAIN/ERROR.LOG: no "
       "write bit at all) cannot take the report: code 5 (DOS ERROR, File access denied), so the run ended with code 105 (I/O "
       "ERROR, File not open for output); try torvane --check"},
      {"error_log_on_a_full_disk", "torvane",
       [](e2e::Bbs& b) {
         unlink(data_file(b, "HISTORY.DAT").c_str());
         ASSERT_EQ(symlink("/dev/full", main_file(b, "ERROR.LOG").c_str()), 0);
       },
       101,
       "torvane: history.dat (no history.dat (any case) in DATA): code 2 (DOS ERROR, File not found); the report to ERROR.LOG "
       "(MAIN/ERROR.LOG) failed: code 101 (I/O ERROR, Disk write error); try torvane --check"},
      // A link to itself, as the file and as the data directory: a loop of links, not a missing
      // directory.
      {"laston_link_loop", "torvane",
       [](e2e::Bbs& b) {
         unlink(data_file(b, "LASTON.DAT").c_str());
         ASSERT_EQ(symlink("LASTON.DAT", data_file(b, "LASTON.DAT").c_str()), 0);
       },
       3, "torvane: laston.dat (DATA/LASTON.DAT: a loop of links): code 3 (DOS ERROR, Path not found); try torvane --check"},
      {"data_dir_link_loop", "torvane",
       [](e2e::Bbs& b) {
         ASSERT_EQ(rename(b.data.c_str(), (b.main + "/DATA.OLD").c_str()), 0);
         ASSERT_EQ(symlink("DATA", b.data.c_str()), 0);
       },
       3,
       "torvane: history.dat (`C:\\RG\\DATA\\history.dat`: a loop of links at DATA in MAIN): code 3 (DOS ERROR, Path "
       "not found); try torvane --check"},
      {"kelpward_laston_read_only", "kelpward",
       [](e2e::Bbs& b) { ASSERT_EQ(chmod(data_file(b, "LASTON.DAT").c_str(), 0444), 0); }, 5,
       "kelpward: laston.dat (DATA/LASTON.DAT: no write bit at all): code 5 (DOS ERROR, File access denied); try "
       "kelpward --check"},
  };
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

struct FailureLine : ::testing::TestWithParam<BrokenTree> {
  void SetUp() override {
    std::string missing = e2e::missing_dependency();
    if (!missing.empty()) FAIL() << missing;
  }

  // A run in a fresh copy of the tree, answered Y at each question it reaches.
  std::unique_ptr<e2e::RunResult> run(e2e::Bbs& b, const std::function<void(e2e::RunPlan&)>& adjust) {
    const BrokenTree& t = GetParam();
    e2e::make_bbs(b);
    t.spoil(b);
    bool torvane = std::string(t.program) == "torvane";
    std::vector<e2e::KeyStep> steps;
    if (torvane) steps = {{"logon localy? (y/n) :", "Y"}, {"update files? (y/n) :", "Y"}};
    e2e::RunPlan plan = e2e::plan_for(t.program, torvane ? b.main : b.data, e2e::sunday_0007, steps);
    adjust(plan);
    auto r = std::make_unique<e2e::RunResult>();
    e2e::run_in_terminal(plan, *r);
    if (r->failure.rfind("the program ended before showing", 0) != 0) {
      EXPECT_EQ(r->failure, "");
    }
    EXPECT_TRUE(r->exited) << "signal " << r->signal;
    return r;
  }

  void TearDown() override {
    for (e2e::Bbs* b : {&shown, &unshown, &unwritable}) {
      if (b->main.empty()) continue;
      chmod((b->main + "/ERROR.LOG").c_str(), 0644);
      e2e::remove_bbs(*b);
    }
  }

  e2e::Bbs shown, unshown, unwritable;
};

TEST_P(FailureLine, NamesTheFileAfterAnUnchangedPanelAndReport) {
  const BrokenTree& t = GetParam();
  if (std::string(t.name).find("full_disk") != std::string::npos && *testing_support::full_device_lack())
    GTEST_SKIP() << testing_support::full_device_lack();
  auto r = run(shown, [](e2e::RunPlan&) {});
  // The same run with no standard error (the program opens /dev/null in its place).
  auto quiet = run(unshown, [](e2e::RunPlan& p) { p.closed_fds = {2}; });
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(r->exit_code, t.exit_code) << e2e::screen_dump(*r);
  EXPECT_EQ(quiet->exit_code, t.exit_code);

  std::string expected = replaced(replaced(t.line, "DATA/", shown.data + "/"), "MAIN", shown.main);
  expected = replaced(expected, "in DATA)", "in " + shown.data + ")");
  // Everything before the line is what the run writes without it, byte for byte; the line is last.
  ASSERT_GE(r->output.size(), quiet->output.size());
  EXPECT_EQ(r->output.substr(0, quiet->output.size()), quiet->output);
  // Folded at the terminal's width (see LineFold), it is the one line again unfolded.
  EXPECT_EQ(e2e::unfolded(r->output.substr(quiet->output.size())), expected + "\r\n");
  // On the screen it starts in column 1 below what the run left there.
  int row = quiet->cursor_row;
  int rows = 0;
  EXPECT_EQ(e2e::failure_line_at(*r, row, t.program, &rows), expected) << e2e::screen_dump(*r);
  EXPECT_EQ(r->cursor_row, row + rows);
  for (int at = 1; at < row; ++at) EXPECT_EQ(e2e::row_text(*r, at, false), e2e::row_text(*quiet, at, false));
  // The report, where it went to a file (/dev/full, a link's target, takes nothing and reads zeros).
  struct stat st{};
  if (lstat(main_file(shown, "ERROR.LOG").c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    EXPECT_EQ(read_file(main_file(shown, "ERROR.LOG")), read_file(main_file(unshown, "ERROR.LOG")));
  }
  e2e::expect_terminal_restored(*r);
}

TEST_P(FailureLine, ExitCodeStaysWhenTheLineCannotBeWritten) {
  const BrokenTree& t = GetParam();
  if (*testing_support::full_device_lack()) GTEST_SKIP() << testing_support::full_device_lack();
  auto r = run(unwritable, [](e2e::RunPlan& p) {
    p.args = {"-c", "exec \"$0\" 2>/dev/full", p.program};
    p.program = "/bin/sh";
  });
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(r->exit_code, t.exit_code) << e2e::screen_dump(*r);
  EXPECT_EQ(r->output.find("--check"), std::string::npos) << r->output;
}

INSTANTIATE_TEST_SUITE_P(Trees, FailureLine, ::testing::ValuesIn(broken_trees()),
                         [](const auto& info) { return std::string(info.param.name); });

// Host bytes in the line go through the one escape: a PC-ANSI terminal, which takes CP437,
// gets a name's UTF-8 bytes as escapes; a UTF-8 terminal the letters themselves.
TEST(FailureLineEncoding, HostBytesAreEscapedOnAPcAnsiTerminal) {
  std::string missing = e2e::missing_dependency();
  if (!missing.empty()) FAIL() << missing;
  for (bool cp437 : {true, false}) {
    SCOPED_TRACE(cp437 ? "TERM=ansi" : "TERM=xterm");
    e2e::Bbs b;
    e2e::make_bbs(b);
    std::string odd = std::string(b.temp.path) + "/M\xC3\xBCller";
    ASSERT_EQ(mkdir(odd.c_str(), 0755), 0);
    ASSERT_EQ(rename(b.main.c_str(), (odd + "/RG").c_str()), 0);
    ASSERT_EQ(unlink((odd + "/RG/DATA/HISTORY.DAT").c_str()), 0);
    e2e::RunPlan plan = e2e::plan_for("torvane", odd + "/RG", e2e::sunday_0007, {{"logon localy? (y/n) :", "Y"}});
    plan.extra_env = {cp437 ? "TERM=ansi" : "TERM=xterm"};
    plan.cp437_terminal = cp437;
    auto r = std::make_unique<e2e::RunResult>();
    e2e::run_in_terminal(plan, *r);
    EXPECT_EQ(r->exit_code, 2);
    std::string shown = std::string(b.temp.path) + (cp437 ? "/M\\303\\274ller" : "/M\xC3\xBCller");
    std::string expected = "torvane: history.dat (no history.dat (any case) in " + shown +
                           "/RG/DATA): code 2 (DOS ERROR, File not found); try torvane --check";
    int row = e2e::row_of(*r, "torvane: history.dat");
    ASSERT_NE(row, 0) << e2e::screen_dump(*r);
    EXPECT_EQ(e2e::failure_line_at(*r, row, "torvane"), expected) << e2e::screen_dump(*r);
    ASSERT_EQ(rename((odd + "/RG").c_str(), b.main.c_str()), 0);
    e2e::remove_bbs(b);
  }
}

}  // namespace

namespace {

std::vector<std::string> rows_of(const std::string& text, const std::string& end) {
  std::vector<std::string> rows;
  size_t from = 0;
  for (size_t at; (at = text.find(end, from)) != std::string::npos; from = at + end.size())
    rows.push_back(text.substr(from, at - from));
  rows.push_back(text.substr(from));
  return rows;
}

// On a terminal the line is folded at spaces to the window's width: no row reaches the last
// column, each row after the first is indented, a row is cut only where the next word would not
// fit, and the rows joined again are the line. Into a pipe it is one line, as grep wants it.
TEST(LineFold, FoldsToTheTerminalsWidthAndStaysOneLineIntoAPipe) {
  std::string missing = e2e::missing_dependency();
  if (!missing.empty()) FAIL() << missing;
  e2e::Bbs b;
  e2e::make_bbs(b);
  ASSERT_EQ(unlink((b.data + "/HISTORY.DAT").c_str()), 0);
  // Into a pipe: the screen's bytes, then the line, once, with no line end inside it.
  e2e::ProcessResult piped = e2e::run_process(e2e::process_plan("torvane", b.main, "y", e2e::sunday_0007));
  ASSERT_EQ(piped.failure, "");
  EXPECT_EQ(piped.exit_code, 2);
  size_t at = piped.output.find("torvane: history.dat");
  ASSERT_NE(at, std::string::npos) << piped.output;
  std::string line = piped.output.substr(at);
  const std::string expected = "torvane: history.dat (no history.dat (any case) in " + b.data +
                               "): code 2 (DOS ERROR, File not found); try torvane --check\n";
  EXPECT_EQ(line, expected);
  const std::string text = expected.substr(0, expected.size() - 1);

  for (int columns : {40, 64, 80, 132, 160}) {
    SCOPED_TRACE(std::to_string(columns) + " columns");
    ASSERT_EQ(unlink((b.main + "/ERROR.LOG").c_str()), 0);
    e2e::RunPlan plan = e2e::plan_for("torvane", b.main, e2e::sunday_0007, {{"logon localy? (y/n) :", "Y"}});
    plan.columns = columns;
    auto r = std::make_unique<e2e::RunResult>();
    e2e::run_in_terminal(plan, *r);
    ASSERT_EQ(r->failure, "") << e2e::screen_dump(*r);
    EXPECT_EQ(r->exit_code, 2);
    size_t from = r->output.find("torvane: history.dat");
    ASSERT_NE(from, std::string::npos) << r->output;
    std::string sent = r->output.substr(from);
    ASSERT_GE(sent.size(), 2u);
    ASSERT_EQ(sent.substr(sent.size() - 2), "\r\n");
    std::vector<std::string> rows = rows_of(sent.substr(0, sent.size() - 2), "\r\n");
    EXPECT_EQ(rows.size() > 1, text.size() > static_cast<size_t>(columns - 1)) << sent;
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_LT(rows[i].size(), static_cast<size_t>(columns)) << "row " << i + 1 << ": " << rows[i];
      if (i > 0) {
        EXPECT_EQ(rows[i].rfind("  ", 0), 0u) << rows[i];
        EXPECT_NE(rows[i][2], ' ') << rows[i];
      }
      // Cut only where the next word does not fit.
      if (i + 1 < rows.size()) {
        std::string next_word = rows[i + 1].substr(2, rows[i + 1].find(' ', 2) - 2);
        EXPECT_GE(rows[i].size() + 1 + next_word.size(), static_cast<size_t>(columns)) << rows[i] << " / " << next_word;
      }
    }
    EXPECT_EQ(e2e::unfolded(sent), expected.substr(0, expected.size() - 1) + "\r\n");
    // And on the screen, as the sysop reads it, where the window holds the 80 columns the run drew.
    if (columns < e2e::screen_columns) continue;
    int row = e2e::row_of(*r, "torvane: history.dat");
    ASSERT_NE(row, 0) << e2e::screen_dump(*r);
    int taken = 0;
    EXPECT_EQ(e2e::failure_line_at(*r, row, "torvane", &taken), text) << e2e::screen_dump(*r);
    EXPECT_EQ(taken, static_cast<int>(rows.size()));
  }
  e2e::remove_bbs(b);
}

}  // namespace
