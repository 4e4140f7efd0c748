// The error log locked by another run while a run reports its error: the report's attempts to
// open the log (up to 15) share the lock's one bound. The first attempt waits it out; every later
// one finds it past and tries the lock once; then the log is not open and the run ends with 105
// and the standard message, after one bound, not fifteen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "logon/logon_run.h"
#include "runtime/file_ops.h"
#include "runtime/lock_wait.h"
#include "runtime/run_end.h"
#include "testkit/memory_device.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/bbs_tree.h"
#include "tests/support/fault_fs.h"
#include "tests/support/run_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;

constexpr const char* earlier = "an earlier report\r\n";

struct LogLocked : ::testing::Test, BbsTree {
  console::MemoryConsole m;
  int holder = -1;  // another run's handle on ERROR.LOG, holding its lock

  void SetUp() override {
    ASSERT_EQ(enter(), "");
    put_all({.setup = "Sysop Sam\r\nHarbour Node\r\n"});
    // No history.dat: the run fails with 2 and reports it.
    remove(BbsFile::history);
  }
  void TearDown() override {
    fault_fs_stop();
    if (holder >= 0) runtime::host_file_ops.close(holder);
    leave();
  }
  // Opens ERROR.LOG as another run would and takes its lock, past the recording table.
  void hold_the_log() {
    holder = runtime::host_file_ops.open(runtime::at_current, "ERROR.LOG", runtime::open_create);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(runtime::host_file_ops.try_lock(holder), 0);
  }

  void expect_one_bound_for_all_attempts(bool log_existed) {
    m = console::MemoryConsole{};
    m.start = {2026, 12, 22, 2, 13, 5, 0, 0};
    m.keys = "Yy";
    auto start = std::chrono::steady_clock::now();
    RunResult r = run_captured(m, logon::run_torvane);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    fault_fs_stop();

    // The log could not be opened: its first line fails with 105 inside the handler.
    EXPECT_EQ(r.status, 105);
    EXPECT_EQ(runtime::termination.error_segment, runtime::source_segment("exit_handler.cpp"));
    EXPECT_EQ(r.message, standard_message(105, runtime::termination.error_segment, runtime::termination.error_offset));
    EXPECT_EQ(read_file("ERROR.LOG"), log_existed ? earlier : "");

    // The tries of the lock, counted per open attempt.
    std::vector<int> tries;
    int creates = 0;
    for (const FsEvent& e : fs_events()) {
      if (!names_file(e.path, "ERROR.LOG")) continue;
      if (e.op == FsOp::open) {
        tries.push_back(0);
        creates += e.mode == runtime::open_create ? 1 : 0;
      }
      if (e.op == FsOp::lock) {
        ASSERT_FALSE(tries.empty());
        ++tries.back();
        EXPECT_EQ(e.result, runtime::lock_busy);
      }
    }
    ASSERT_EQ(tries.size(), 15u);
    EXPECT_EQ(creates, log_existed ? 0 : 15);
    EXPECT_GT(tries[0], 1) << "the first attempt waits for the lock";
    for (size_t i = 1; i < tries.size(); ++i) EXPECT_EQ(tries[i], 1) << "attempt " << i + 1 << " waited again";
    // One bound, less a clock tick at most, and far from fifteen.
    EXPECT_GE(took.count(), static_cast<long>(runtime::lock_wait_ms) - 20);
    EXPECT_LT(took.count(), static_cast<long>(runtime::lock_wait_ms) + 2000);
  }
};

TEST_F(LogLocked, AppendAttemptsShareOneBound) {
  write_file("ERROR.LOG", earlier);
  ASSERT_NO_FATAL_FAILURE(hold_the_log());
  fault_fs_start({});
  expect_one_bound_for_all_attempts(true);
}

// The log was not there when the report looked, but another run made it and holds its lock by
// the time of the first create.
TEST_F(LogLocked, CreateAttemptsShareOneBound) {
  fault_fs_start({});
  fault_fs_before(FsOp::open, "ERROR.LOG", [&] { hold_the_log(); });
  expect_one_bound_for_all_attempts(false);
}

}  // namespace
