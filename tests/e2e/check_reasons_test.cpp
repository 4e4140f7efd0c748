// What --check says beyond the verdict: it goes on past a file it can read but a run cannot
// write, it says why a run would be refused or would not find a directory, and it notes what a
// sysop should know though a run would succeed. All through the real program, as a user that is
// not root where permissions matter.
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e/e2e_bbs.h"
#include "tests/e2e/process_runs.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int nobody = 65534;

int give_to_nobody(const char* path, const struct stat*, int, FTW*) { return lchown(path, nobody, nobody); }

struct Checked {
  int exit_code = -1;
  std::string output;
};

// --check of program in dir, as nobody when the test runs as root (root passes permission tests).
Checked check(const char* program, const std::string& dir, const e2e::Bbs& b, std::vector<std::string> env = {}) {
  e2e::ProcessPlan plan = e2e::process_plan(program, dir);
  plan.args = {"--check"};
  plan.extra_env = std::move(env);
  if (geteuid() == 0) {
    EXPECT_EQ(nftw(b.temp.path, give_to_nobody, 16, FTW_PHYS), 0);
    plan.run_as_uid = plan.run_as_gid = nobody;
  }
  e2e::ProcessResult r = e2e::run_process(plan);
  EXPECT_EQ(r.failure, "");
  EXPECT_TRUE(r.exited);
  return {r.exit_code, r.output};
}

bool holds(const std::string& output, const std::string& line) {
  return output.find(line) != std::string::npos;
}

struct CheckReasons : e2e::BbsTest<> {};

// A tree copied from a CD: renegade.dat and laston.dat without write bits. One check names both,
// and the data directory and history.dat between them; the verdict is the first.
TEST_F(CheckReasons, ReadOnlyRenegadeAndLastonAreBothNamed) {
  ASSERT_EQ(chmod((bbs.main + "/RENEGADE.DAT").c_str(), 0444), 0);
  ASSERT_EQ(chmod((bbs.data + "/LASTON.DAT").c_str(), 0444), 0);
  Checked c = check("torvane", bbs.main, bbs);
  EXPECT_EQ(c.exit_code, 5) << c.output;
  const char* expected[] = {
      "renegade.dat: a run cannot open it for reading and writing: code 5 (DOS ERROR, File access denied)\n",
      "renegade.dat: read on for what follows (opened for reading only)\n",
      "data path: \"C:\\RG\\DATA\\\" (record 0 of renegade.dat)\n",
      "history.dat: a run can write it",
      "history.dat: today's day counter 41 (record 3)\n",
      "laston.dat: a run cannot open it for reading and writing: code 5 (DOS ERROR, File access denied)\n",
      "verdict: a run would fail at renegade.dat with code 5 (DOS ERROR, File access denied)",
  };
  size_t at = 0;
  for (const char* line : expected) {
    size_t found = c.output.find(line, at);
    EXPECT_NE(found, std::string::npos) << "no \"" << line << "\" in order in:\n" << c.output;
    if (found != std::string::npos) at = found;
  }
  // No lock is asked about on a file a run could not open.
  EXPECT_FALSE(holds(c.output, "renegade.dat: lock")) << c.output;
}

}  // namespace
