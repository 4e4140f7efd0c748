// The lock between runs on the host's files, the same on every host: exclusive between two
// handles, tried once by the table and waited for, to its bound, above it; given back by unlock
// and by close, and never on the records.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "runtime/file_ops.h"
#include "runtime/io_codes.h"
#include "runtime/lock_wait.h"
#include "tests/support/temp_dir.h"

namespace {

using runtime::host_file_ops;

struct FileLock : ::testing::Test {
  TempDir dir{};
  void SetUp() override { make_temp_dir(dir); }
  void TearDown() override { remove_temp_dir(dir); }
};

TEST_F(FileLock, ExclusiveBoundedAndGivenBack) {
  std::string path = std::string(dir.path) + "/l.dat";
  write_file(path, std::string(92, 'r'));
  int a = host_file_ops.open(path.c_str(), runtime::open_read_write);
  int b = host_file_ops.open(path.c_str(), runtime::open_read_write);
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

}  // namespace
