// Started with standard input, output or error closed, as some schedulers and service managers
// start programs: each closed one is the null device for the whole run, so no pipe or file of the
// tools takes its place. A closed input is the end of input: 255 at the first question.
// These runs keep the real clock: libfaketime, preloaded, would open a descriptor of its own
// before the program starts, in the place of the lowest closed one.
#include <gtest/gtest.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_bbs.h"
#include "tests/e2e/process_runs.h"
#include "tests/support/bbs_fixture.h"

namespace {

const char* const question_1 = "Do you wish to logon localy? (y/n) :";
const char* const question_2 = "Do you wish to update files? (y/n) :";

struct ClosedCase {
  const char* name;
  std::vector<int> closed;
};

void PrintTo(const ClosedCase& c, std::ostream* os) { *os << c.name; }

const ClosedCase closed_cases[] = {
    {"Input", {0}},
    {"Output", {1}},
    {"Error", {2}},
    {"AllThree", {0, 1, 2}},
};

// A last-caller record with its time of day and day of the week blanked, for runs on the real clock.
std::string without_time(std::string record) {
  if (record.size() >= 92) std::fill(record.begin() + 80, record.begin() + 90, '\0');
  return record;
}

bool closes(const ClosedCase& c, int fd) { return std::find(c.closed.begin(), c.closed.end(), fd) != c.closed.end(); }

std::string link_of(const std::string& path) {
  char target[PATH_MAX] = {0};
  ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
  return n < 0 ? "" : std::string(target, static_cast<size_t>(n));
}

// What descriptors 0, 1 and 2 of the process lead to, one a line ("pipe" for any pipe).
std::string standard_descriptors(pid_t pid) {
  std::string s;
  for (int fd = 0; fd <= 2; ++fd) {
    std::string to = link_of("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd));
    s += std::to_string(fd) + " " + (to.starts_with("pipe:") ? "pipe" : to) + "\n";
  }
  return s;
}

// What the run must have there: the null device for a closed one, else what it was given.
std::string expected_descriptors(const ClosedCase& c, const std::string& given) {
  std::string s;
  for (int fd = 0; fd <= 2; ++fd) s += std::to_string(fd) + " " + (closes(c, fd) ? "/dev/null" : given) + "\n";
  return s;
}

// True once the program runs its own code: its terminal handlers are in place (SIGTERM caught),
// which comes after the standard streams are seen to, and its executable is program.
bool handlers_in_place(pid_t pid, const std::string& program) {
  char real[PATH_MAX] = {0};
  if (realpath(program.c_str(), real) == nullptr || link_of("/proc/" + std::to_string(pid) + "/exe") != real)
    return false;
  FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (f == nullptr) return false;
  char line[256];
  unsigned long long caught = 0;
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::sscanf(line, "SigCgt: %llx", &caught) == 1) break;
  std::fclose(f);
  return (caught >> (SIGTERM - 1)) & 1;
}

struct TorvaneClosed : e2e::BbsTest<::testing::TestWithParam<ClosedCase>> {};

TEST_P(TorvaneClosed, RunsWithTheNullDeviceInItsPlace) {
  const ClosedCase& c = GetParam();
  e2e::Tree before = e2e::tree_of(bbs.temp.path);
  std::string seen, wanted;
  std::vector<e2e::KeyStep> steps;
  if (!closes(c, 0)) {
    // Keys come from the terminal: once it is raw, the descriptors are what the run keeps.
    steps.push_back({"", "yy", "", [&](e2e::StepControl& ctl) -> std::string {
                       termios t{};
                       bool raw = ctl.wait_until(
                           [&] { return tcgetattr(ctl.slave(), &t) == 0 && (t.c_lflag & (ICANON | ECHO)) == 0; },
                           5000);
                       if (!raw) return "the terminal never went raw";
                       seen = standard_descriptors(ctl.program());
                       wanted = expected_descriptors(c, link_of("/proc/self/fd/" + std::to_string(ctl.slave())));
                       return "";
                     }});
  }
  e2e::RunPlan plan = e2e::plan_for("torvane", bbs.main, "", steps);
  plan.closed_fds = c.closed;
  plan.timeout_ms = 8000;  // a run that waits on itself is killed and fails
  auto r = std::make_unique<e2e::RunResult>();
  e2e::run_in_terminal(plan, *r);
  ASSERT_EQ(r->failure, "") << e2e::screen_dump(*r);
  ASSERT_TRUE(r->exited) << "signal " << r->signal;
  e2e::Tree after = e2e::tree_of(bbs.temp.path);
  if (closes(c, 0)) {
    // The end of input at the first question: 255, nothing written.
    EXPECT_EQ(r->exit_code, 255);
    EXPECT_EQ(e2e::tree_difference(before, after), "");
    if (!closes(c, 1)) {
      EXPECT_NE(e2e::row_of(*r, question_1), 0) << e2e::screen_dump(*r);
    }
  } else {
    EXPECT_EQ(seen, wanted);
    EXPECT_EQ(r->exit_code, 0) << e2e::screen_dump(*r);
    std::string laston = read_file(bbs.data + "/LASTON.DAT");
    ASSERT_EQ(laston.size(), 92 + bbs.laston.size());
    EXPECT_EQ(without_time(laston.substr(0, 92)), without_time(e2e::sunday_record(e2e::fixture_sysop)));
    EXPECT_EQ(laston.substr(92), bbs.laston);
    EXPECT_EQ(read_file(bbs.data + "/HISTORY.DAT"), e2e::history_counted(bbs, 1));
    EXPECT_EQ(read_file(bbs.main + "/RENEGADE.DAT"), testing_support::system_record(e2e::data_path, 1));
    // The screen goes where it always went, or nowhere.
    EXPECT_EQ(e2e::row_text(*r, 6) == std::string(question_2) + " Yes", !closes(c, 1)) << e2e::screen_dump(*r);
  }
  e2e::expect_terminal_restored(*r);
}

INSTANTIATE_TEST_SUITE_P(Streams, TorvaneClosed, ::testing::ValuesIn(closed_cases),
                         [](const ::testing::TestParamInfo<ClosedCase>& i) { return std::string(i.param.name); });

struct KelpwardClosed : e2e::BbsTest<::testing::TestWithParam<ClosedCase>> {};

// Kelpward as a plain process (pipes, no terminal), its descriptors looked at while it runs.
TEST_P(KelpwardClosed, CreatesTheFileWithTheNullDeviceInItsPlace) {
  const ClosedCase& c = GetParam();
  e2e::ProcessPlan plan = e2e::process_plan("kelpward", bbs.data, "", "");
  plan.closed_fds = c.closed;
  e2e::Process run(plan);
  ASSERT_EQ(run.result().failure, "");
  std::string seen, wanted;
  bool looked = false;
  while (!run.poll() && !run.past_deadline()) {
    if (!looked && handlers_in_place(run.pid(), plan.program)) {
      seen = standard_descriptors(run.pid());
      wanted = expected_descriptors(c, "pipe");  // input from a pipe, output and error into one
      looked = true;
    }
    ::poll(nullptr, 0, 1);
  }
  const e2e::ProcessResult& r = run.finish();
  ASSERT_EQ(r.failure, "") << r.output;
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(looked) << "never saw the run started";
  EXPECT_EQ(seen, wanted);
  EXPECT_EQ(without_time(read_file(bbs.data + "/LASTON.DAT")), without_time(e2e::kelpward_record("12:07a", 0)));
  EXPECT_EQ(r.output.find("Laston.dat created") != std::string::npos, !closes(c, 1)) << r.output;
}

INSTANTIATE_TEST_SUITE_P(Streams, KelpwardClosed, ::testing::ValuesIn(closed_cases),
                         [](const ::testing::TestParamInfo<ClosedCase>& i) { return std::string(i.param.name); });

}  // namespace
