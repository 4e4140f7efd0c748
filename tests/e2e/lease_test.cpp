// A read lease on laston.dat, as Samba's kernel oplocks take one for a file that a Windows node
// has open: the run's open for writing starts the lease's break and is tried again under the lock
// wait's bound. A holder that gives the lease back 0.4 s after its SIGIO lets the run through; one
// that never does ends it with 5 once the bound has passed (the kernel's own break time, 45 s by
// default, is far longer).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "tests/e2e/e2e_bbs.h"
#include "tests/e2e/lease_holder.h"
#include "tests/e2e/process_runs.h"
#include "tests/support/bbs_fixture.h"

namespace {

struct Lease : e2e::BbsTest<::testing::Test> {
  e2e::ProcessResult run(const std::vector<std::string>& args = {}) {
    e2e::ProcessPlan plan = e2e::process_plan("torvane", bbs.main, "yy", e2e::sunday_0007);
    plan.args = args;
    return e2e::run_process(plan);
  }
};

TEST_F(Lease, GivenBackWithinTheBoundTheRunWaitsAndSucceeds) {
  e2e::LeaseHolder holder(bbs.data + "/LASTON.DAT", 400);
  ASSERT_EQ(holder.error(), 0) << "F_SETLEASE: " << std::strerror(holder.error());
  e2e::ProcessResult r = run();
  ASSERT_EQ(r.failure, "") << r.output;
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_GE(r.elapsed_ms, 350);  // it waited for the holder, not failing at once
  EXPECT_LT(r.elapsed_ms, 5000);
  EXPECT_EQ(read_file(bbs.data + "/LASTON.DAT"), e2e::sunday_record(e2e::fixture_sysop) + bbs.laston);
  EXPECT_EQ(read_file(bbs.data + "/HISTORY.DAT"), e2e::history_counted(bbs, 1));
}

TEST_F(Lease, NeverGivenBackEndsWithFiveAfterTheBound) {
  e2e::LeaseHolder holder(bbs.data + "/LASTON.DAT", -1);
  ASSERT_EQ(holder.error(), 0) << "F_SETLEASE: " << std::strerror(holder.error());
  e2e::ProcessResult r = run();
  ASSERT_EQ(r.failure, "") << r.output;
  EXPECT_EQ(r.exit_code, 5) << r.output;
  EXPECT_GE(r.elapsed_ms, 4900);
  EXPECT_LT(r.elapsed_ms, 12000);
  EXPECT_EQ(read_file(bbs.data + "/LASTON.DAT"), bbs.laston);
  EXPECT_EQ(read_file(bbs.data + "/HISTORY.DAT"), bbs.history);
  // The failure line names the hold, in --check's words for it.
  EXPECT_NE(r.output.find("torvane: laston.dat (" + bbs.data +
                          "/LASTON.DAT: lease held by another program): code 5 (DOS ERROR, File access denied)"),
            std::string::npos)
      << r.output;
  std::string problem;
  EXPECT_EQ(e2e::whole_reports(read_file(bbs.main + "/ERROR.LOG"), 5, "DOS ERROR      File access denied", &problem),
            1);
  EXPECT_EQ(problem, "");
}

// --check's own trial open starts the break; it says so, then waits as a run would.
TEST_F(Lease, CheckSaysALeaseIsHeldAndARunWaits) {
  e2e::LeaseHolder holder(bbs.data + "/LASTON.DAT", 400);
  ASSERT_EQ(holder.error(), 0) << "F_SETLEASE: " << std::strerror(holder.error());
  e2e::ProcessResult r = run({"--check"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("laston.dat: lease held by another program; a run waits up to 5 s\n"), std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("history.dat: lease"), std::string::npos) << r.output;
  EXPECT_EQ(read_file(bbs.data + "/LASTON.DAT"), bbs.laston);
}

// ERROR.LOG's lines speak of its own open alone: the wait laston.dat's open met just before is
// not said of it, whether the log is there (and opened) or would be made.
TEST_F(Lease, CheckSaysNothingOfALeaseOnErrorLogThatHoldsOnlyLaston) {
  for (bool log_there : {true, false}) {
    SCOPED_TRACE(log_there ? "ERROR.LOG there" : "no ERROR.LOG");
    if (log_there) write_file(bbs.main + "/ERROR.LOG", "an earlier report\r\n");
    else std::remove((bbs.main + "/ERROR.LOG").c_str());
    e2e::LeaseHolder holder(bbs.data + "/LASTON.DAT", 400);
    ASSERT_EQ(holder.error(), 0) << "F_SETLEASE: " << std::strerror(holder.error());
    e2e::ProcessResult r = run({"--check"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("laston.dat: lease held by another program"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("ERROR.LOG: lease"), std::string::npos) << r.output;
  }
}

// On a terminal the wait says what it waits for once it has gone on half a second, and the line
// goes when the lease is given back, a second after its break began.
TEST_F(Lease, TheWaitSaysWhatItWaitsForUntilTheLeaseIsGivenBack) {
  e2e::LeaseHolder holder(bbs.data + "/LASTON.DAT", 1000);
  ASSERT_EQ(holder.error(), 0) << "F_SETLEASE: " << std::strerror(holder.error());
  const std::string line = "waiting for LASTON.DAT, held by another program (up to 5 s)";
  std::string during, after;
  e2e::KeyStep while_held{line, "", "", [&](e2e::StepControl& ctl) {
                            auto copy = std::make_unique<e2e::RunResult>();
                            ctl.copy_screen_to(*copy);
                            during = e2e::row_text(*copy, e2e::screen_rows);
                            if (!ctl.wait_until([&] { return !ctl.screen_holds(line); }, 5000))
                              return std::string("the line stayed");
                            ctl.copy_screen_to(*copy);
                            after = e2e::row_text(*copy, e2e::screen_rows);
                            return std::string();
                          }};
  auto r = std::make_unique<e2e::RunResult>();
  e2e::run_in_terminal(e2e::plan_for("torvane", bbs.main, e2e::sunday_0007,
                                     {{"Do you wish to logon localy? (y/n) :", "Y"},
                                      while_held,
                                      {"Do you wish to update files? (y/n) :", "Y"}}),
                       *r);
  ASSERT_EQ(r->failure, "") << e2e::screen_dump(*r);
  EXPECT_EQ(r->exit_code, 0) << e2e::screen_dump(*r);
  EXPECT_EQ(during, line);
  EXPECT_EQ(after, "");
  EXPECT_EQ(e2e::row_of(*r, "waiting for"), 0) << e2e::screen_dump(*r);
  EXPECT_EQ(read_file(bbs.data + "/LASTON.DAT"), e2e::sunday_record(e2e::fixture_sysop) + bbs.laston);
}

}  // namespace
