// Directories the run's user may search but not list, run as nobody (the test drops root in the
// child): a name whose exact spelling is not there may still be there in another case, so it is
// unknown, never absent. The search for C:\RG\DATA\ does not pass such a directory to take
// another copy of the tree higher up, Kelpward does not make a second laston.dat beside the one
// it cannot see, and the exit handler does not make a second ERROR.LOG.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/e2e/e2e_bbs.h"
#include "tests/e2e/process_runs.h"
#include "tests/support/bbs_fixture.h"

namespace {

constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;

void chown_tree(const std::string& dir) {
  ASSERT_EQ(chown(dir.c_str(), nobody, nogroup), 0) << dir;
  for (const std::string& name : e2e::names_in(dir)) {
    std::string path = dir + "/" + name;
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    if (S_ISDIR(st.st_mode)) {
      ASSERT_NO_FATAL_FAILURE(chown_tree(path));
    } else {
      ASSERT_EQ(lchown(path.c_str(), nobody, nogroup), 0) << path;
    }
  }
}

struct Unlistable : e2e::BbsTest<::testing::Test> {
  void SetUp() override {
    e2e::BbsTest<::testing::Test>::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the tools as nobody";
    ASSERT_EQ(chmod(bbs.temp.path, 0755), 0);
  }

  e2e::ProcessResult run_as_nobody(const char* program, const std::string& dir,
                                   const std::vector<std::string>& args = {}) {
    e2e::ProcessPlan plan = e2e::process_plan(program, dir, "yy", e2e::sunday_0007);
    plan.args = args;
    plan.run_as_uid = nobody;
    plan.run_as_gid = nogroup;
    return e2e::run_process(plan);
  }
};

// <temp>/RG is another copy of the BBS; this one lies in <temp>/x/rg, where x (0711) may be
// searched but not listed, and its name on disk differs in case from the data path's RG.
TEST_F(Unlistable, SearchUpwardsStopsAtADirectoryThatCannotBeListed) {
  std::string top = std::string(bbs.temp.path) + "/x";
  std::string own = top + "/rg";
  ASSERT_EQ(mkdir(top.c_str(), 0711), 0);
  ASSERT_EQ(mkdir(own.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((own + "/DATA").c_str(), 0755), 0);
  write_file(own + "/RENEGADE.DAT", bbs.renegade);
  write_file(own + "/TORVANE.CFG", bbs.setup);
  write_file(own + "/DATA/HISTORY.DAT", bbs.history);
  write_file(own + "/DATA/LASTON.DAT", bbs.laston);
  ASSERT_NO_FATAL_FAILURE(chown_tree(own));
  ASSERT_NO_FATAL_FAILURE(chown_tree(bbs.main));  // the other copy: writable for nobody too
  e2e::Tree other_before = e2e::tree_of(bbs.main);

  e2e::ProcessResult r = run_as_nobody("torvane", own);
  ASSERT_EQ(r.failure, "") << r.output;
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.exit_code, 5) << r.output;
  EXPECT_EQ(e2e::tree_difference(other_before, e2e::tree_of(bbs.main)), "");
  EXPECT_EQ(read_file(own + "/DATA/HISTORY.DAT"), bbs.history);
  EXPECT_EQ(read_file(own + "/DATA/LASTON.DAT"), bbs.laston);
  std::string problem;
  EXPECT_EQ(e2e::whole_reports(read_file(own + "/ERROR.LOG"), 5, "DOS ERROR      File access denied", &problem), 1);
  EXPECT_EQ(problem, "");

  r = run_as_nobody("torvane", own, {"--check"});
  EXPECT_EQ(r.exit_code, 5) << r.output;
  // The same words as the run's failure line: the directory that cannot be listed, not the
  // directory further up where the search's best match stopped.
  EXPECT_NE(r.output.find("data directory: `C:\\RG\\DATA\\history.dat`: " + own.substr(0, own.rfind('/')) +
                          " cannot be listed to find RG in any case: code 5"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("\ndata directory: a match further up is not taken\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("verdict: a run would fail at history.dat with code 5"), std::string::npos) << r.output;
  EXPECT_EQ(e2e::tree_difference(other_before, e2e::tree_of(bbs.main)), "");

  // Listable, x shows that its rg is the nearer RG: the run's own copy is the one written.
  ASSERT_EQ(chmod(top.c_str(), 0755), 0);
  r = run_as_nobody("torvane", own);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(read_file(own + "/DATA/HISTORY.DAT"), e2e::history_counted(bbs, 1));
  EXPECT_EQ(e2e::tree_difference(other_before, e2e::tree_of(bbs.main)), "");
}

// A data directory that nobody may write and search but not list (0733): Kelpward cannot see
// whether LASTON.DAT is there in another case, so it ends with 5 and makes no second file, with
// an old LASTON.DAT there and without one.
TEST_F(Unlistable, KelpwardMakesNoSecondFileBesideOneItCannotSee) {
  ASSERT_NO_FATAL_FAILURE(chown_tree(bbs.data));
  ASSERT_EQ(chown(bbs.data.c_str(), 0, 0), 0);
  ASSERT_EQ(chmod(bbs.data.c_str(), 0733), 0);
  for (bool old_file : {true, false}) {
    SCOPED_TRACE(old_file ? "LASTON.DAT there" : "no laston.dat at all");
    if (!old_file) {
      ASSERT_EQ(std::remove((bbs.data + "/LASTON.DAT").c_str()), 0);
    }
    std::vector<std::string> names = e2e::names_in(bbs.data);
    e2e::ProcessResult r = run_as_nobody("kelpward", bbs.data);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.exit_code, 5) << r.output;
    EXPECT_NE(r.output.find("Runtime error 005 at "), std::string::npos) << r.output;
    EXPECT_EQ(e2e::names_in(bbs.data), names);
    if (old_file) {
      EXPECT_EQ(read_file(bbs.data + "/LASTON.DAT"), bbs.laston);
    }

    r = run_as_nobody("kelpward", bbs.data, {"--check"});
    EXPECT_EQ(r.exit_code, 5) << r.output;
    EXPECT_NE(r.output.find("laston.dat: " + bbs.data + " cannot be listed to find laston.dat in any case: code 5"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(e2e::names_in(bbs.data), names);
  }
}

// The main directory likewise (0733), holding a log as error.log: a failed run appends to
// ERROR.LOG as if it were there and makes no second log; the append is refused, so the report
// is lost (105) and error.log keeps its bytes.
TEST_F(Unlistable, TheExitHandlerMakesNoSecondLog) {
  write_file(bbs.main + "/error.log", "an old report\r\n");
  ASSERT_NO_FATAL_FAILURE(chown_tree(bbs.main));
  ASSERT_EQ(chown(bbs.main.c_str(), 0, 0), 0);
  ASSERT_EQ(chmod(bbs.main.c_str(), 0733), 0);
  std::vector<std::string> names = e2e::names_in(bbs.main);
  e2e::ProcessResult r = run_as_nobody("torvane", bbs.main);
  ASSERT_TRUE(r.exited) << r.output;
  // TORVANE.CFG cannot be known as torvane.cfg either: 5, whose report cannot be written.
  EXPECT_EQ(r.exit_code, 105) << r.output;
  EXPECT_EQ(e2e::names_in(bbs.main), names);
  EXPECT_EQ(read_file(bbs.main + "/error.log"), "an old report\r\n");
}

}  // namespace
