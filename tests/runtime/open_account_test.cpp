// Each open keeps what it met in its own file's account: a later open of another file, which meets
// something else, leaves the earlier one's account as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/file_ops.h"
#include "runtime/io_codes.h"
#include "runtime/lock_wait.h"
#include "runtime/record_file.h"
#include "tests/support/temp_dir.h"

namespace {

// The first open of a name ending in HELD.DAT finds the file held by another program (a lease, an
// unshared hold), which is let go at once; every other open goes to the host.
int held_once = 0;
int open_held_once(int at, const char* name, int mode) {
  size_t n = std::strlen(name);
  if (n >= 8 && std::strcmp(name + n - 8, "HELD.DAT") == 0 && held_once-- > 0) return runtime::open_busy;
  return runtime::host_file_ops.open(at, name, mode);
}

struct OpenAccounts : ::testing::Test {
  TempDir dir{};
  std::string path(const char* name) { return std::string(dir.path) + "/" + name; }
  void SetUp() override { make_temp_dir(dir); }
  void TearDown() override {
    runtime::file_ops = runtime::host_file_ops;
    remove_temp_dir(dir);
  }
};

TEST_F(OpenAccounts, ALaterOpenLeavesAnEarlierOnesAccountAsItWas) {
  write_file(path("HELD.DAT"), "aaaa");
  write_file(path("FREE.DAT"), "bbbb");
  runtime::file_ops.open = open_held_once;
  held_once = 1;
  static runtime::RecordFile held, free, missing;
  runtime::assign(held, path("HELD.DAT").c_str());
  runtime::reset(held, 4);
  ASSERT_EQ(runtime::io_result(), 0);
  runtime::assign(free, path("FREE.DAT").c_str());
  runtime::reset(free, 4);
  ASSERT_EQ(runtime::io_result(), 0);
  runtime::assign(missing, path("NONE.DAT").c_str());
  runtime::reset(missing, 4);
  EXPECT_EQ(runtime::io_result(), runtime::io_file_not_found);

  // The first open waited for the hold; the two after it met none, and what they met is theirs.
  EXPECT_TRUE(held.account.waited);
  EXPECT_FALSE(free.account.waited);
  EXPECT_FALSE(missing.account.waited);
  EXPECT_EQ(held.account.found.code, 0);
  EXPECT_NE(std::strstr(held.account.found.path, "HELD.DAT"), nullptr) << held.account.found.path;
  EXPECT_NE(std::strstr(free.account.found.path, "FREE.DAT"), nullptr) << free.account.found.path;
  EXPECT_EQ(missing.account.found.code, runtime::io_file_not_found);
  ASSERT_EQ(missing.account.found.error_count, 1);
  EXPECT_EQ(held.account.found.error_count, 0);

  // Opening the held file again is a new open: its account now says what that one met.
  runtime::reset(held, 4);
  ASSERT_EQ(runtime::io_result(), 0);
  EXPECT_FALSE(held.account.waited);
  runtime::close(held);
  runtime::close(free);
  runtime::io_result();
}

}  // namespace
