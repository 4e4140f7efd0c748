// The lock between runs on the host's files, the same on every host: exclusive between two
// handles, tried once by the table and waited for, to its bound, above it; given back by unlock
// and by close, and never on the records. And the wait for an open that another program's
// unshared hold makes busy (Windows), which shares the lock's bound.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "runtime/clock.h"
#include "runtime/file_access.h"
#include "runtime/file_ops.h"
#include "runtime/held_walk.h"
#include "runtime/io_codes.h"
#include "runtime/lock_wait.h"
#include "tests/support/temp_dir.h"

namespace {

// The account each open here keeps: the test reads none of it.
runtime::OpenAccount account;

using runtime::host_file_ops;

struct FileLock : ::testing::Test {
  TempDir dir{};
  void SetUp() override { make_temp_dir(dir); }
  void TearDown() override { remove_temp_dir(dir); }
};

TEST_F(FileLock, ExclusiveBoundedAndGivenBack) {
  std::string path = std::string(dir.path) + "/l.dat";
  write_file(path, std::string(92, 'r'));
  int a = runtime::open_host_path(path.c_str(), runtime::open_read_write);
  int b = runtime::open_host_path(path.c_str(), runtime::open_read_write);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_EQ(host_file_ops.try_lock(a), 0);
  EXPECT_EQ(host_file_ops.write_at(b, "w", 1, 0), 1);  // the records stay free, even where locks are mandatory
  EXPECT_EQ(host_file_ops.try_lock(b), runtime::lock_busy);  // the table tries once and says so
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(runtime::lock_with_wait(b, runtime::deadline_after(200)), runtime::io_access_denied);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(180));  // a clock tick early at most (16 ms on Windows)
  EXPECT_LT(waited, std::chrono::milliseconds(2000));
  // One deadline shared by several attempts bounds them all together.
  runtime::Deadline shared = runtime::deadline_after(200);
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(runtime::lock_with_wait(b, shared), runtime::io_access_denied);
  EXPECT_EQ(runtime::lock_with_wait(b, shared), runtime::io_access_denied);
  waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(180));
  EXPECT_LT(waited, std::chrono::milliseconds(380));
  EXPECT_EQ(host_file_ops.unlock(a), 0);
  EXPECT_EQ(host_file_ops.unlock(a), 0);  // giving back a lock not held does nothing
  EXPECT_EQ(host_file_ops.try_lock(b), 0);
  host_file_ops.close(b);  // closing gives the lock back
  EXPECT_EQ(host_file_ops.try_lock(a), 0);
  host_file_ops.close(a);
}

// An open the table reports busy until busy_until_ms on the monotonic clock, as Windows does
// while a backup or a virus scanner holds the file without sharing it.
int64_t busy_until_ms = 0;
int busy_tries = 0;
int busy_open(int at, const char* path, int mode) {
  ++busy_tries;
  if (runtime::monotonic_ms() < busy_until_ms) return runtime::open_busy;
  return host_file_ops.open(at, path, mode);
}

struct BusyOpen : FileLock {
  std::string name;
  void SetUp() override {
    FileLock::SetUp();
    name = std::string(dir.path) + "/LASTON.DAT";
    write_file(name, std::string(92, 'r'));
    runtime::file_ops.open = busy_open;
    busy_tries = 0;
    runtime::clear_io_error();
  }
  void TearDown() override {
    runtime::file_ops = host_file_ops;
    runtime::clear_io_error();
    FileLock::TearDown();
  }
};

TEST_F(BusyOpen, AHoldForAMomentIsWaitedOut) {
  busy_until_ms = runtime::monotonic_ms() + 150;
  auto start = std::chrono::steady_clock::now();
  int h = runtime::open_named(name.c_str(), runtime::open_read_write, true, runtime::deadline_after(2000), account);
  auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_GE(h, 0) << "code " << runtime::io_pending();
  EXPECT_EQ(runtime::io_pending(), 0);
  EXPECT_GE(waited, std::chrono::milliseconds(130));
  EXPECT_LT(waited, std::chrono::milliseconds(1000));
  EXPECT_GT(busy_tries, 2) << "tried again meanwhile";
  runtime::close_handle(h);
}

TEST_F(BusyOpen, AHoldPastTheBoundIsAccessDenied) {
  busy_until_ms = runtime::monotonic_ms() + 60000;
  for (int mode : {runtime::open_read, runtime::open_read_write, runtime::open_create}) {
    runtime::clear_io_error();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runtime::open_named(name.c_str(), mode, false, runtime::deadline_after(200), account), -1) << mode;
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(runtime::io_pending(), runtime::io_access_denied) << mode;
    EXPECT_GE(waited, std::chrono::milliseconds(180)) << mode;
    EXPECT_LT(waited, std::chrono::milliseconds(2000)) << mode;
  }
  EXPECT_EQ(read_file(name), std::string(92, 'r')) << "a create that gave up cut nothing";
}

TEST_F(BusyOpen, TheOpenAndTheLockShareOneBound) {
  // Busy for 150 ms, then another handle holds the lock: both waits end at the one deadline.
  int other = runtime::open_host_path(name.c_str(), runtime::open_read_write);
  ASSERT_GE(other, 0);
  ASSERT_EQ(host_file_ops.try_lock(other), 0);
  busy_until_ms = runtime::monotonic_ms() + 150;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(runtime::open_named(name.c_str(), runtime::open_read_write, true, runtime::deadline_after(300), account), -1);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(runtime::io_pending(), runtime::io_access_denied);
  EXPECT_GE(waited, std::chrono::milliseconds(280));
  EXPECT_LT(waited, std::chrono::milliseconds(440)) << "the lock got a bound of its own";
  host_file_ops.close(other);
}

}  // namespace
