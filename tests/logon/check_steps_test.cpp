// The run's steps, which the run and --check both call: each notes the operation it failed at,
// with its code and an address of its own in logon_run.cpp; over --check's judging table a step
// takes no lock and writes nothing, and --check words what the steps met.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "errors/diagnosis/judging_ops.h"
#include "logon/check.h"
#include "logon/steps.h"
#include "runtime/file_ops.h"
#include "runtime/held_walk.h"
#include "runtime/io_codes.h"
#include "runtime/lock_wait.h"
#include "runtime/record_file.h"
#include "runtime/text_file.h"
#include "runtime/run_end.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/bbs_tree.h"
#include "tests/support/fault_fs.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;

struct CheckSteps : ::testing::Test, BbsTree {
  ReportCapture report;
  logon::RunState s{};

  void SetUp() override {
    names = NameCase::dos;
    ASSERT_EQ(enter(), "");
    put_all({.system_counter = 7, .callers = 2});
  }
  void TearDown() override {
    runtime::file_ops = runtime::host_file_ops;
    for (runtime::RecordFile* f : {&s.renegade, &s.history_file, &s.laston})
      if (f->handle >= 0) runtime::close(*f);
    if (s.setup.handle >= 0) runtime::close(s.setup);
    // Steps that stop between the data directory's look-up and laston.dat's open leave it held,
    // which the run's end would let go; so does this.
    logon::let_data_directory_go(s);
    runtime::clear_io_error();
    leave();
  }

  // The run's steps up to the shift, in the run's order; the failure of the first that fails.
  runtime::StepFailure steps_to_the_shift() {
    runtime::StepFailure failed{0, 0, 0};
    bool ordinary = false;
    s.setup.handle = s.renegade.handle = s.history_file.handle = s.laston.handle = -1;
    if (logon::read_setup(s, failed) && logon::test_setup(ordinary, failed) && logon::open_system(s, failed) &&
        logon::find_data_directory(s, failed) && logon::open_history(s, failed) && logon::open_laston(s, failed))
      logon::hold_laston(s, failed);
    return failed;
  }

  std::string line_starting(const std::string& start) const { return report.starting(start); }
};

// Each way the steps can fail, in the run's order: its code, and an address in logon_run.cpp that
// no other failing operation shares.
TEST_F(CheckSteps, EachFailedOperationKeepsAnAddressOfItsOwn) {
  struct Case {
    const char* name;
    void (*spoil)(const std::string& main_dir, const std::string& data_dir);
    int16_t code;
  } cases[] = {
      {"setup missing", [](const std::string& m, const std::string&) { std::remove((m + "/TORVANE.CFG").c_str()); }, 2},
      {"setup empty", [](const std::string& m, const std::string&) { write_file(m + "/TORVANE.CFG", ""); }, 0},
      {"renegade missing", [](const std::string& m, const std::string&) { std::remove((m + "/RENEGADE.DAT").c_str()); }, 2},
      {"renegade short", [](const std::string& m, const std::string&) { write_file(m + "/RENEGADE.DAT", "x"); }, 100},
      {"data path too long",
       [](const std::string& m, const std::string&) { write_file(m + "/RENEGADE.DAT", system_record(std::string(250, 'D'), 7)); },
       3},
      {"data directory missing",
       [](const std::string& m, const std::string&) { write_file(m + "/RENEGADE.DAT", system_record("NODATA\\", 7)); }, 3},
      {"history missing", [](const std::string&, const std::string& d) { std::remove((d + "/HISTORY.DAT").c_str()); }, 2},
      {"history empty", [](const std::string&, const std::string& d) { write_file(d + "/HISTORY.DAT", ""); }, 100},
      {"laston missing", [](const std::string&, const std::string& d) { std::remove((d + "/LASTON.DAT").c_str()); }, 2},
  };
  std::set<uint16_t> offsets;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != cases) {
      TearDown();
      SetUp();
    }
    c.spoil(main_dir, data_dir);
    runtime::StepFailure failed = steps_to_the_shift();
    EXPECT_EQ(failed.code, c.code);
    if (c.code != 0) {
      EXPECT_EQ(failed.segment, runtime::source_segment("logon_run.cpp"));
      EXPECT_TRUE(offsets.insert(failed.offset).second) << "offset " << failed.offset << " is another's";
    }
  }
  EXPECT_EQ(offsets.size(), 8u);
}

// Over its judging table --check asks about each lock and takes none, and makes, cuts, writes and
// syncs nothing: only opens, reads, sizes, looks and the asking. The table is put back after.
TEST_F(CheckSteps, TheCheckTakesNoLockAndWritesNothing) {
  fault_fs_start();
  EXPECT_EQ(logon::run_check(), 0);
  EXPECT_FALSE(errors::judging());
  std::vector<FsEvent> events = fs_events();
  fault_fs_stop();
  int asked = 0;
  for (const FsEvent& e : events) {
    EXPECT_NE(e.op, FsOp::write) << describe(e);
    EXPECT_NE(e.op, FsOp::truncate) << describe(e);
    EXPECT_NE(e.op, FsOp::lock) << describe(e);
    EXPECT_NE(e.op, FsOp::sync) << describe(e);
    EXPECT_NE(e.op, FsOp::sync_dir) << describe(e);
    if (e.op == FsOp::open) {
      EXPECT_NE(e.mode, runtime::open_create) << describe(e);
    }
    if (e.op == FsOp::lock_held) ++asked;
  }
  EXPECT_EQ(asked, 3);  // laston.dat's for the shift, history.dat's and renegade.dat's for the update
  EXPECT_EQ(line_starting("verdict: "), "verdict: a logon here would succeed (exit code 0)\n");
}

// A lock another run holds is what the step found: --check says so and predicts the run's 5.
TEST_F(CheckSteps, ALockHeldByAnotherRunIsTheStepsFinding) {
  int other = runtime::open_host_path((data_dir + "/LASTON.DAT").c_str(), runtime::open_read_write);
  ASSERT_GE(other, 0);
  ASSERT_EQ(runtime::file_ops.try_lock(other), 0);
  // Asked about, not waited for: the run's wait never starts.
  static int slept;
  slept = 0;
  runtime::wait_clock = {runtime::host_wait_clock.now_ms, [](uint32_t) { ++slept; }};
  EXPECT_EQ(logon::run_check(), 5);
  runtime::wait_clock = runtime::host_wait_clock;
  EXPECT_EQ(slept, 0);
  runtime::file_ops.close(other);
  EXPECT_EQ(line_starting("laston.dat: lock"),
            "laston.dat: lock held by another run: a run waits 5 s for it, then gives up: code 5 (DOS ERROR, "
            "File access denied)\n");
  EXPECT_EQ(line_starting("history.dat: lock"), "history.dat: lock free: no other run holds it now\n");
  EXPECT_EQ(line_starting("verdict: ").rfind("verdict: a run would fail at laston.dat with code 5", 0), 0u)
      << line_starting("verdict: ");
}

// A data directory that cannot be found: the steps stop there, no data file is opened, and no
// lock of one is asked about.
TEST_F(CheckSteps, NoDataFileIsOpenedWithoutItsDirectory) {
  write_file(main_dir + "/RENEGADE.DAT", system_record("NODATA\\", 7));
  EXPECT_EQ(logon::run_check(), 3);
  EXPECT_EQ(line_starting("history.dat"), "");
  EXPECT_EQ(line_starting("laston.dat"), "");
  EXPECT_EQ(line_starting("renegade.dat: lock"), "renegade.dat: lock free: no other run holds it now\n");
  EXPECT_EQ(line_starting("verdict: ").rfind("verdict: a run would fail at history.dat with code 3", 0), 0u)
      << line_starting("verdict: ");
}

}  // namespace
