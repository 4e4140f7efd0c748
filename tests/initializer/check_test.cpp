// Kelpward's --check runs the run's own step, the open of laston.dat, over its judging table:
// nothing made, cut, locked or written, and its lines say what the step met.
#include "initializer/check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/file_ops.h"
#include "runtime/held_walk.h"
#include "runtime/io_codes.h"
#include "runtime/lock_wait.h"
#include "tests/support/bbs_tree.h"
#include "tests/support/fault_fs.h"
#include "tests/support/host_error_values.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;

// Fixture for the check's tests: each one starts in a scratch directory entered by SetUp, and
// check() runs run_check under a recorded, faultable file system. It tests the exit code and the
// file events itself, so a test body only has to compare the report lines.
struct KelpwardCheck : ::testing::Test, ScratchDir {
  ReportCapture report;
  void SetUp() override { ASSERT_EQ(enter(), ""); }
  void TearDown() override {
    // check() already stops the faults; this second stop covers an exception that leaves check()
    // early, so that leave() does not run with faults still set.
    fault_fs_stop();
    leave();
  }
  // The lines after "current directory: ", and what the file system saw.
  std::vector<std::string> check(int expected_code, const std::vector<FaultRule>& faults = {}) {
    // A test may call check() several times on the one report. Without the clear, earlier lines
    // would stay in front, the skip of the first line would drop the wrong one, and the size tests
    // would count old runs.
    report.lines.clear();
    fault_fs_start(faults);
    EXPECT_EQ(initializer::run_check(), expected_code);
    for (const FsEvent& e : fs_events()) {
      EXPECT_TRUE(e.op != FsOp::write && e.op != FsOp::truncate && e.op != FsOp::lock && e.op != FsOp::sync &&
                  e.op != FsOp::sync_dir)
          << describe(e);
      if (e.op == FsOp::open) {
        // Opening is allowed, as the check runs the run's own open, but an open in create mode
        // would make the file.
        EXPECT_NE(e.mode, runtime::open_create) << describe(e);
      }
    }
    fault_fs_stop();
    return std::vector<std::string>(report.lines.begin() + 1, report.lines.end());
  }
};

TEST_F(KelpwardCheck, AMissingFileWouldBeMadeWhereTheDirectoryAllows) {
  EXPECT_EQ(check(0), (std::vector<std::string>{
                          "laston.dat: none in the current directory (any case); a run would create it\n",
                          "laston.dat: the current directory allows a new file\n",
                          "verdict: a run would create laston.dat with one fresh record (exit code 0)\n"}));
  // The refusal comes from an injected fault, not from the directory's real permissions. This
  // second check also relies on the first having made nothing, or it would find a file.
  std::vector<std::string> refused =
      check(5, {fault_matching(FsOp::may_create, "", 0, 1, FaultKind::error, host_errors.access_denied)});
  ASSERT_EQ(refused.size(), 3u);
  EXPECT_EQ(refused[1], "laston.dat: the current directory allows no new file: code 5 (DOS ERROR, File access denied)\n");
  EXPECT_TRUE(entries_named(dir.path, "laston.dat").empty());
}

TEST_F(KelpwardCheck, AnOldFileIsOpenedAsTheRunOpensItAndItsLockAsked) {
  // 184 bytes is 2 x 92, so the report must show 2 whole records, 0 bytes left over and 2 callers.
  write_file(std::string(dir.path) + "/LASTON.DAT", std::string(184, 'x'));
  std::vector<std::string> free = check(0);
  ASSERT_EQ(free.size(), 5u);
  EXPECT_EQ(free[0].rfind("laston.dat: found as ", 0), 0u) << free[0];
  EXPECT_EQ(free[1], "laston.dat: 184 bytes: 2 whole records of 92 bytes, 0 bytes past the last\n");
  EXPECT_EQ(free[3], "laston.dat: lock free: no other run holds it now\n");
  EXPECT_EQ(free[4], "verdict: a run would replace laston.dat (2 callers) with a fresh one (exit code 0)\n");

  // The test plays the other run: it keeps its own handle, with the lock taken, open across the
  // next check.
  int other = runtime::open_host_path((std::string(dir.path) + "/LASTON.DAT").c_str(), runtime::open_read_write);
  ASSERT_GE(other, 0);
  ASSERT_EQ(runtime::file_ops.try_lock(other), 0);
  // Asked about, not waited for: the run's wait never starts.
  static int slept;
  slept = 0;
  // The lambda captures nothing and reaches slept because that is static. The host clock is put
  // back before the next assertion, so a failure cannot leave this one to later tests.
  runtime::wait_clock = {runtime::host_wait_clock.now_ms, [](uint32_t) { ++slept; }};
  std::vector<std::string> held = check(5);
  runtime::wait_clock = runtime::host_wait_clock;
  EXPECT_EQ(slept, 0);
  // The other's lock stays: a third handle still finds it held.
  int third = runtime::open_host_path((std::string(dir.path) + "/LASTON.DAT").c_str(), runtime::open_read);
  ASSERT_GE(third, 0);
  EXPECT_EQ(runtime::file_ops.lock_held(third), 1);
  runtime::file_ops.close(third);
  runtime::file_ops.close(other);
  // Asserted only after both handles are closed, as a fatal failure here ends the test at once.
  ASSERT_EQ(held.size(), 5u);
  EXPECT_EQ(held[1], "laston.dat: 184 bytes: 2 whole records of 92 bytes, 0 bytes past the last\n");
  // The lock does not affect this line: the open succeeds, and the lock alone makes the verdict
  // fail.
  EXPECT_EQ(held[2], "laston.dat: this user may replace it here: the run's own open succeeded\n");
  EXPECT_EQ(held[3],
            "laston.dat: lock held by another run: a run waits 5 s for it, then gives up: code 5 (DOS ERROR, File "
            "access denied)\n");
  EXPECT_EQ(held[4],
            "verdict: a run would fail with code 5 (DOS ERROR, File access denied) and the standard message (exit "
            "code 5)\n");

  std::vector<std::string> refused =
      check(5, {fault_matching(FsOp::open, "LASTON.DAT", 0, 1, FaultKind::error, host_errors.access_denied)});
  // Why: the mode (on POSIX; Windows names only a read-only attribute) allows this user to
  // write, so the refusal lies beyond it; then the verdict.
  ASSERT_GE(refused.size(), 5u);
  // Counted from the end, since the number of lines before these may vary; with 5 lines, n - 3 is
  // index 2. The size test above keeps the unsigned subtraction from wrapping.
  size_t n = refused.size();
  EXPECT_EQ(refused[1], "laston.dat: this user may not replace it here: code 5 (DOS ERROR, File access denied)\n");
  EXPECT_EQ(refused[n - 3].rfind("laston.dat: this run: ", 0), 0u) << refused[n - 3];
  EXPECT_EQ(refused[n - 2], "laston.dat: why: a refusal beyond its mode (an ACL, a security module)\n");
  // Compared after all three checks, free, held and refused, so a change by any of them shows
  // here.
  EXPECT_EQ(read_file(std::string(dir.path) + "/LASTON.DAT"), std::string(184, 'x'));
}

}  // namespace
