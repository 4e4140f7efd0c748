// A look that fails is no "not there": strace makes one stat of the drive path's search, and one
// listing of the main directory in the existence test of torvane.cfg, fail with EIO. The run ends
// with the error's code (162) as a run-time error, reported in ERROR.LOG, instead of taking
// another copy of the tree higher up or saying "TORVANE.CFG not found.", and writes no BBS file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "tests/e2e/e2e_bbs.h"
#include "tests/e2e/process_runs.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

std::string strace_path() {
  for (const char* p : {"/usr/bin/strace", "/bin/strace"})
    if (access(p, X_OK) == 0) return p;
  return "";
}

struct FaultCase {
  const char* name;
  const char* path_below_main;  // the one path strace faults ("" for the main directory itself)
  const char* syscall;
  int nth;                      // the nth such call on that path fails
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

const FaultCase fault_cases[] = {
    // The search's first look, in the current directory, for RG: that copy is the nearest. Any
    // stat call of the family, as the C library picks it (newfstatat on x86-64, statx or
    // fstatat64 on 32-bit PCs).
    {"StatDuringTheSearch", "/RG", "%%stat", 1},
    // The main directory is listed to find TORVANE.CFG when it is read, and again (the third
    // getdents64) when the first Y tests that it is an ordinary file.
    {"ListingInTheExistenceTest", "", "getdents64", 3},
};

struct LookupError : e2e::BbsTest<::testing::TestWithParam<FaultCase>> {};

TEST_P(LookupError, EndsWithTheErrorsCodeAndWritesNoBbsFile) {
  const FaultCase& c = GetParam();
  std::string strace = strace_path();
  if (strace.empty()) FAIL() << "strace is missing: run tools/ensure-deps.sh (Debian package strace)";
  // A second copy of the tree inside the first: RG/RG/DATA is what C:\RG\DATA\ names from RG.
  std::string inner = bbs.main + "/RG";
  ASSERT_EQ(mkdir(inner.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((inner + "/DATA").c_str(), 0755), 0);
  write_file(inner + "/DATA/HISTORY.DAT", bbs.history);
  write_file(inner + "/DATA/LASTON.DAT", bbs.laston);
  e2e::Tree before = e2e::tree_of(bbs.temp.path);

  e2e::ProcessPlan plan = e2e::process_plan("torvane", bbs.main, "yy", e2e::sunday_0007);
  std::string faulted = bbs.main + c.path_below_main;
  plan.args = {"-f", "-o", "/dev/null", "-P", faulted, "-e", std::string("trace=") + c.syscall,
               "-e", std::string("inject=") + c.syscall + ":error=EIO:when=" + std::to_string(c.nth), plan.program};
  plan.program = strace;
  plan.extra_env = {"LSAN_OPTIONS=detect_leaks=0"};
  e2e::ProcessResult r = e2e::run_process(plan);
  ASSERT_EQ(r.failure, "") << r.output;
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.exit_code, 162) << r.output;
  EXPECT_EQ(r.output.find("TORVANE.CFG not found."), std::string::npos) << r.output;
  EXPECT_EQ(e2e::tree_difference(before, e2e::tree_of(bbs.temp.path)), "new: /RG/ERROR.LOG\n");
  std::string problem;
  EXPECT_EQ(e2e::whole_reports(read_file(bbs.main + "/ERROR.LOG"), 162, "CRITICAL ERROR Hardware failure", &problem),
            1);
  EXPECT_EQ(problem, "");
}

INSTANTIATE_TEST_SUITE_P(Faults, LookupError, ::testing::ValuesIn(fault_cases),
                         [](const ::testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });

// A main directory whose path takes 2,000 bytes: the search upwards for C:\RG\DATA\ starts from
// the current directory's name, and --check shows every path whole.
struct LongCurrentDirectory : ::testing::Test {
  TempDir temp{};
  void SetUp() override { make_temp_dir(temp); }
  void TearDown() override { remove_temp_dir(temp); }
};

TEST_F(LongCurrentDirectory, TwoThousandBytesRunAndCheckAsAnyOther) {
  std::string deep = temp.path;
  while (deep.size() < 2000) {
    deep += "/" + std::string(199, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0) << deep.size();
  }
  const std::string main_dir = deep + "/RG", data = main_dir + "/DATA";
  ASSERT_EQ(mkdir(main_dir.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
  ASSERT_GE(main_dir.size(), 2000u);
  const std::string history = testing_support::history_file(e2e::fixture_days, e2e::fixture_day_counter);
  const std::string laston = testing_support::laston_file(e2e::fixture_callers);
  write_file(main_dir + "/RENEGADE.DAT", testing_support::system_record(e2e::data_path, e2e::fixture_system_counter));
  write_file(main_dir + "/TORVANE.CFG", std::string(e2e::fixture_sysop) + "\r\n" + e2e::fixture_location + "\r\n");
  write_file(data + "/HISTORY.DAT", history);
  write_file(data + "/LASTON.DAT", laston);

  e2e::ProcessPlan plan = e2e::process_plan("torvane", main_dir);
  plan.args = {"--check"};
  e2e::ProcessResult r = e2e::run_process(plan);
  ASSERT_TRUE(r.exited) << r.output;
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("current directory: " + main_dir + "\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("history.dat: found as " + data + "/HISTORY.DAT\n"), std::string::npos) << r.output;

  plan = e2e::process_plan("torvane", main_dir, "yy", e2e::sunday_0007);
  r = e2e::run_process(plan);
  ASSERT_TRUE(r.exited) << r.output;
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(read_file(data + "/LASTON.DAT"), e2e::sunday_record(e2e::fixture_sysop) + laston);
}

}  // namespace
