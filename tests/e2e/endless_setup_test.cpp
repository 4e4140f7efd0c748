// torvane.cfg linked to a device that never ends a line (/dev/zero): the read at the start goes on
// for as long as the device gives bytes, and a terminate, interrupt or hang-up signal ends it
// there with 255, as at any console call, with nothing written.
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

TEST_P(EndlessSetup, OneSignalEndsTheReadWith255) {
  const SignalCase& c = GetParam();
  std::string setup = bbs.main + "/TORVANE.CFG";
  ASSERT_EQ(std::remove(setup.c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", setup.c_str()), 0);
  e2e::Tree before = e2e::tree_of(bbs.temp.path);

  long long signalled_ms = 0, read_before = 0;
  auto end_the_read = [&](e2e::StepControl& ctl) -> std::string {
    pid_t pid = ctl.program();
    // Well into the endless line before the signal goes.
    if (!e2e::wait_for([&] { return (read_before = bytes_read(pid)) > 4 * 1024 * 1024; }, 5000))
      return "the setup file was not being read";
    signalled_ms = e2e::monotonic_ms();
    return kill(pid, c.sig) == 0 ? "" : "kill failed";
  };
  // The setup is read before the banner: nothing is on the screen yet.
  std::vector<e2e::KeyStep> steps = {{"", "", "", end_the_read}};
  e2e::RunPlan plan = e2e::plan_for("torvane", bbs.main, e2e::sunday_0007, steps);
  plan.timeout_ms = 8000;
  auto r = std::make_unique<e2e::RunResult>();
  e2e::run_in_terminal(plan, *r);
  long long ended_ms = e2e::monotonic_ms();
  ASSERT_EQ(r->failure, "") << e2e::screen_dump(*r);
  ASSERT_TRUE(r->exited) << "signal " << r->signal;
  EXPECT_EQ(r->exit_code, 255);
  EXPECT_GT(read_before, 4 * 1024 * 1024);
  // The read stops at once; the run's end then pauses 1 s as after any stop, and the harness
  // drains the terminal for a moment.
  EXPECT_LT(ended_ms - signalled_ms, 2500);
  EXPECT_EQ(e2e::row_of(*r, "^C") != 0, c.shows_break) << e2e::screen_dump(*r);
  EXPECT_EQ(e2e::tree_difference(before, e2e::tree_of(bbs.temp.path)), "");
  e2e::expect_terminal_restored(*r);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndlessSetup, ::testing::ValuesIn(signal_cases),
                         [](const ::testing::TestParamInfo<SignalCase>& i) { return std::string(i.param.name); });

}  // namespace
