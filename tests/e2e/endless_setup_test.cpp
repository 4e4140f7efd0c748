// torvane.cfg linked to a device that never ends a line (/dev/zero), or a sparse file of 15 TB: the
// read at the start stops at the bound of a line (runtime::line_bound) for each of the two lines a
// run keeps, so the run reaches its first question, and --check its verdict, at once; the check
// notes where the text ended. A terminate, interrupt or hang-up signal at the question ends the
// run with 255, as at any console call, with nothing written.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "tests/e2e/e2e_bbs.h"
#include "tests/e2e/process_runs.h"

namespace {

constexpr long long runtime_line_bound = 65536;  // runtime::line_bound, as the manual gives it

// Bytes the process has read so far (/proc/PID/io), or -1.
long long bytes_read(pid_t pid) {
  FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/io").c_str(), "r");
  if (f == nullptr) return -1;
  long long n = -1;
  char line[128];
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::sscanf(line, "rchar: %lld", &n) == 1) break;
  std::fclose(f);
  return n;
}

struct SignalCase {
  const char* name;
  int sig;
  bool shows_break;  // "^C" on the screen, as a break
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

const SignalCase signal_cases[] = {
    {"Terminate", SIGTERM, false},
    {"Interrupt", SIGINT, true},
    {"HangUp", SIGHUP, false},
};

struct EndlessSetup : e2e::BbsTest<::testing::TestWithParam<SignalCase>> {};

TEST_P(EndlessSetup, TheReadStopsAtTheBoundAndOneSignalEndsTheRunWith255) {
  const SignalCase& c = GetParam();
  std::string setup = bbs.main + "/TORVANE.CFG";
  ASSERT_EQ(std::remove(setup.c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", setup.c_str()), 0);
  e2e::Tree before = e2e::tree_of(bbs.temp.path);

  long long signalled_ms = 0, read_before = 0;
  auto end_the_run = [&](e2e::StepControl& ctl) -> std::string {
    pid_t pid = ctl.program();
    read_before = bytes_read(pid);
    signalled_ms = e2e::monotonic_ms();
    return kill(pid, c.sig) == 0 ? "" : "kill failed";
  };
  // The question shows: the setup's read has ended.
  std::vector<e2e::KeyStep> steps = {{"logon localy? (y/n) :", "", "", end_the_run}};
  e2e::RunPlan plan = e2e::plan_for("torvane", bbs.main, e2e::sunday_0007, steps);
  plan.timeout_ms = 8000;
  auto r = std::make_unique<e2e::RunResult>();
  e2e::run_in_terminal(plan, *r);
  long long ended_ms = e2e::monotonic_ms();
  ASSERT_EQ(r->failure, "") << e2e::screen_dump(*r);
  ASSERT_TRUE(r->exited) << "signal " << r->signal;
  EXPECT_EQ(r->exit_code, 255);
  // Two lines at the bound, and what the run reads besides (renegade.dat is not read yet).
  EXPECT_GT(read_before, 0);
  EXPECT_LT(read_before, 2 * runtime_line_bound + 64 * 1024);
  // The run's end pauses 1 s as after any stop, and the harness drains the terminal for a moment.
  EXPECT_LT(ended_ms - signalled_ms, 2500);
  EXPECT_EQ(e2e::row_of(*r, "^C") != 0, c.shows_break) << e2e::screen_dump(*r);
  EXPECT_EQ(e2e::tree_difference(before, e2e::tree_of(bbs.temp.path)), "");
  e2e::expect_terminal_restored(*r);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndlessSetup, ::testing::ValuesIn(signal_cases),
                         [](const ::testing::TestParamInfo<SignalCase>& i) { return std::string(i.param.name); });

// A sparse torvane.cfg of 15 TB (no blocks on disk: any user who can write the tree can make one)
// and root's own link to /dev/zero: a run and --check each read at most the bound of the two
// lines, and the check says the text ended there. The device is no ordinary file, so after the
// first Y the run then says "TORVANE.CFG not found." (1), as for any device.
struct BoundedSetup : e2e::BbsTest<::testing::Test> {};

TEST_F(BoundedSetup, ASparseFileAndAnEndlessDeviceEndWithinTheBound) {
  for (bool sparse : {true, false}) {
    SCOPED_TRACE(sparse ? "15 TB sparse file" : "/dev/zero");
    std::string setup = bbs.main + "/TORVANE.CFG";
    ASSERT_EQ(std::remove(setup.c_str()), 0);
    if (sparse) {
      write_file(setup, "");
      if (truncate(setup.c_str(), 15LL << 40) != 0) GTEST_SKIP() << "this file system takes no 15 TB sparse file";
    } else {
      ASSERT_EQ(symlink("/dev/zero", setup.c_str()), 0);
    }
    e2e::ProcessPlan plan = e2e::process_plan("torvane", bbs.main);
    plan.args = {"--check"};
    plan.timeout_ms = 12000;
    e2e::ProcessResult r = e2e::run_process(plan);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.exit_code, sparse ? 0 : 1) << r.output;
    EXPECT_NE(r.output.find("note: torvane.cfg: a line runs on for 65536 bytes without its end; a run reads no "
                            "further, as at a byte 26\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("location: \"\"\n"), std::string::npos) << r.output;

    plan = e2e::process_plan("torvane", bbs.main, "yy", e2e::sunday_0007);
    plan.timeout_ms = 12000;
    r = e2e::run_process(plan);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.exit_code, sparse ? 0 : 1) << r.output;
    // The sysop name is the line's first 36 bytes, all zero; the location is empty.
    if (sparse) {
      EXPECT_EQ(read_file(bbs.data + "/LASTON.DAT").substr(0, 92),
                e2e::sunday_record(std::string(36, '\0'), "").substr(0, 92));
    } else {
      EXPECT_EQ(read_file(bbs.data + "/LASTON.DAT"), bbs.laston);
    }
    write_file(bbs.data + "/LASTON.DAT", bbs.laston);
    write_file(bbs.data + "/HISTORY.DAT", bbs.history);
    std::remove(setup.c_str());
    write_file(setup, bbs.setup);
  }
}

}  // namespace
