// What --check says to do about what it finds, through the real program: each finding a sysop
// meets in the first week, and the lines that follow it, in one table. The commands it gives
// work: done as given, a run then goes through. As nobody when the test runs as root, since
// root passes the permission tests a sysop's own account does not.
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/e2e_bbs.h"
#include "tests/e2e/process_runs.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int nobody = 65534;

int give_to_nobody(const char* path, const struct stat*, int, FTW*) { return lchown(path, nobody, nobody); }

struct FixCase {
  const char* name;
  std::function<void(e2e::Bbs&)> spoil;  // after the tree is given to nobody
  std::vector<std::string> lines;        // in this order, one after another; $M main, $D data, $T temp
  int exit_code;                         // of --check
  const char* command = "";              // a fix line's command, run in $D; then a Y, Y run succeeds
  bool needs_root = false;               // the tree's owners are set by root
};

void PrintTo(const FixCase& c, std::ostream* os) { *os << c.name; }

std::string replaced(std::string text, const e2e::Bbs& b) {
  for (auto [mark, with] : {std::pair<std::string, std::string>{"$M", b.main}, {"$D", b.data}, {"$T", b.temp.path}})
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + with.size()))
      text.replace(at, mark.size(), with);
  return text;
}

void owner(const std::string& path, uid_t uid, gid_t gid) { ASSERT_EQ(chown(path.c_str(), uid, gid), 0); }
void mode(const std::string& path, mode_t m) { ASSERT_EQ(chmod(path.c_str(), m), 0); }

std::vector<FixCase> fix_cases() {
  return {
      {"laston_missing", [](e2e::Bbs& b) { ASSERT_EQ(unlink((b.data + "/LASTON.DAT").c_str()), 0); },
       {"laston.dat: no laston.dat (any case) in $D: code 2 (DOS ERROR, File not found)",
        "fix: run kelpward in $D: it makes laston.dat with one record"},
       2},
      {"history_missing", [](e2e::Bbs& b) { ASSERT_EQ(unlink((b.data + "/HISTORY.DAT").c_str()), 0); },
       {"history.dat: no history.dat (any case) in $D: code 2 (DOS ERROR, File not found)",
        "fix: history.dat needs a first record (the BBS fills it in); in $D:",
        "fix: head -c 45 /dev/zero > HISTORY.DAT"},
       2, "head -c 45 /dev/zero > HISTORY.DAT"},
      {"history_empty", [](e2e::Bbs& b) { ASSERT_EQ(truncate((b.data + "/HISTORY.DAT").c_str(), 0), 0); },
       {"history.dat: 0 bytes: 0 whole records of 45 bytes, 0 bytes past the last",
        "history.dat: today's record (the last) cannot be read: code 100 (I/O ERROR, Disk error, read past typed eof)",
        "fix: history.dat needs a first record (the BBS fills it in); in $D:",
        "fix: head -c 45 /dev/zero > HISTORY.DAT"},
       100, "head -c 45 /dev/zero > HISTORY.DAT"},
      {"setup_empty", [](e2e::Bbs& b) { ASSERT_EQ(truncate((b.main + "/TORVANE.CFG").c_str(), 0), 0); },
       {"sysop name: \"\"", "location: \"\"", "note: the sysop name (the first line of TORVANE.CFG) is empty:",
        "note: a run would record a caller with no name"},
       0},
      {"setup_first_line_empty", [](e2e::Bbs& b) { write_file(b.main + "/TORVANE.CFG", "\r\nHarbour Node\r\n"); },
       {"sysop name: \"\"", "location: \"Harbour Node\"", "note: the sysop name (the first line of TORVANE.CFG) is empty:",
        "note: a run would record a caller with no name"},
       0},
      {"error_log_not_creatable", [](e2e::Bbs& b) { mode(b.main, 0555); },
       {"ERROR.LOG: none in $M; it cannot be created there: code 5 (DOS ERROR, File access denied)",
        "ERROR.LOG: the directory: mode 0555 (r-xr-xr-x), owner uid 65534 (nobody), group gid 65534 (nogroup)",
        "ERROR.LOG: this run: uid 65534 (nobody), groups gid 65534 (nogroup)",
        "ERROR.LOG: why: this user may not write in the directory (chmod u+w)",
        "verdict: a logon would go through (exit code 0), but ERROR.LOG takes no report"},
       0, "", true},
      // A CD copy after the files' chmod u+w: the main directory still takes no report.
      {"cd_copy_files_made_writable",
       [](e2e::Bbs& b) {
         for (const char* f : {"/RENEGADE.DAT", "/TORVANE.CFG", "/DATA/HISTORY.DAT", "/DATA/LASTON.DAT"})
           mode(b.main + f, 0644);
         mode(b.data, 0555);
         mode(b.main, 0555);
       },
       {"ERROR.LOG: why: this user may not write in the directory (chmod u+w)",
        "verdict: a logon would go through (exit code 0), but ERROR.LOG takes no report"},
       0, "", true},
      {"main_directory_unlistable", [](e2e::Bbs& b) { mode(b.main, 0311); },
       {"torvane.cfg: $M cannot be listed to find torvane.cfg in any case: code 5 (DOS ERROR, File access denied)",
        "torvane.cfg: the directory: mode 0311 (-wx--x--x), owner uid 65534 (nobody), group gid 65534 (nogroup)",
        "torvane.cfg: this run: uid 65534 (nobody), groups gid 65534 (nogroup)",
        "torvane.cfg: why: this user may not list the directory (chmod u+r)"},
       105, "", true},
      // g+w where the run's user is in the file's group, chown where it is not.
      {"laston_group_not_writable",
       [](e2e::Bbs& b) {
         owner(b.data + "/LASTON.DAT", 0, nobody);
         mode(b.data + "/LASTON.DAT", 0644);
       },
       {"laston.dat: why: no write permission for this user (chmod g+w)"}, 5, "", true},
      {"laston_of_another_user",
       [](e2e::Bbs& b) {
         owner(b.data + "/LASTON.DAT", 0, 0);
         mode(b.data + "/LASTON.DAT", 0666 & ~0022);
       },
       {"laston.dat: why: no write permission for this user (chown it to this user)"}, 5, "", true},
  };
}

class CheckFixes : public e2e::BbsTest<::testing::TestWithParam<FixCase>> {};

TEST_P(CheckFixes, EachFindingSaysWhatToDo) {
  const FixCase& c = GetParam();
  bool as_nobody = geteuid() == 0;
  if (c.needs_root && !as_nobody) GTEST_SKIP() << "the files' owners and the user nobody need root";
  if (as_nobody) {
    ASSERT_EQ(nftw(bbs.temp.path, give_to_nobody, 16, FTW_PHYS), 0);
  }
  c.spoil(bbs);
  e2e::ProcessPlan plan = e2e::process_plan("torvane", bbs.main);
  plan.args = {"--check"};
  if (as_nobody) plan.run_as_uid = plan.run_as_gid = nobody;
  e2e::ProcessResult r = e2e::run_process(plan);
  ASSERT_TRUE(r.exited) << r.failure;
  EXPECT_EQ(r.exit_code, c.exit_code) << r.output;
  std::string want;
  for (const std::string& line : c.lines) want += replaced(line, bbs) + "\n";
  EXPECT_NE(r.output.find(want), std::string::npos) << "not in:\n" << r.output << "\nwanted:\n" << want;
  e2e::expect_fixed_words_fit(r.output, bbs.temp.path);
  if (c.command[0] == '\0') return;

  // The fix as given, in the directory it names: a Y, Y run then records the call.
  std::string shell = "cd '" + bbs.data + "' && " + c.command;
  ASSERT_EQ(std::system(shell.c_str()), 0) << shell;
  e2e::ProcessPlan run = e2e::process_plan("torvane", bbs.main, "yy");
  e2e::ProcessResult ran = e2e::run_process(run);
  EXPECT_EQ(ran.exit_code, 0) << ran.output;
}

INSTANTIATE_TEST_SUITE_P(Findings, CheckFixes, ::testing::ValuesIn(fix_cases()),
                         [](const ::testing::TestParamInfo<FixCase>& i) { return std::string(i.param.name); });

// A tree that was moved: its data path finds the data directory of another copy above it, and
// the note says how to make the data path relative.
TEST(CheckFixesMovedTree, TheDataPathOutsideSaysHowToMakeItRelative) {
  e2e::Bbs b;
  std::string missing = e2e::missing_dependency();
  if (!missing.empty()) FAIL() << missing;
  e2e::make_bbs(b);
  std::string copy = b.temp.path + std::string("/COPY");
  ASSERT_EQ(mkdir(copy.c_str(), 0755), 0);
  write_file(copy + "/RENEGADE.DAT", b.renegade);
  write_file(copy + "/TORVANE.CFG", b.setup);
  e2e::ProcessPlan plan = e2e::process_plan("torvane", copy);
  plan.args = {"--check"};
  e2e::ProcessResult r = e2e::run_process(plan);
  const std::string want =
      "note: the data directory lies outside the current directory\n"
      "note: a run writes there all the same; it may be another copy of the BBS\n"
      "fix: for a tree that was moved, make the data path relative, such as DATA\\\n";
  EXPECT_NE(r.output.find(want), std::string::npos) << r.output;
  e2e::remove_bbs(b);
}

}  // namespace
