// The host's errors as the run-time error codes, made by the host itself where it can make them
// (the real table, a real file system), and through the fault table for the faults this host
// cannot be brought to (a failing disk, a missing medium, a full disk or quota at an open).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

#include "runtime/file_ops.h"
#include "runtime/held_walk.h"
#include "runtime/io_codes.h"
#include "runtime/record_file.h"
#include "tests/support/fault_fs.h"
#include "tests/support/io_probe.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_host.h"

namespace {

using runtime::HostOp;
using runtime::host_file_ops;
using testing_support::code_of;
using testing_support::record_open_code;

struct HostErrors : ::testing::Test {
  TempDir dir{};
  std::string path(const std::string& name) { return std::string(dir.path) + "/" + name; }
  void SetUp() override {
    make_temp_dir(dir);
    runtime::clear_io_error();
  }
  void TearDown() override { remove_temp_dir(dir); }
};

TEST_F(HostErrors, WhatTheHostItselfReports) {
  write_file(path("file"), "x");
  write_file(path("ro"), "keep");
  chmod(path("ro").c_str(), 0444);
  mkdir(path("dir").c_str(), 0755);
  ASSERT_EQ(symlink("loop", path("loop").c_str()), 0);
  const std::string long_name = path(std::string(300, 'n'));
  struct Case {
    const char* what;
    std::function<int16_t()> code;
    int16_t expected;
  } cases[] = {
      {"a missing file", [&] { return record_open_code(path("missing")); }, 2},
      {"a missing file, at the table",
       [&] { return code_of(runtime::open_host_path(path("missing").c_str(), runtime::open_read), HostOp::open); }, 2},
      {"a directory", [&] { return record_open_code(path("dir"), true); }, 5},
      {"a missing directory on the way", [&] { return record_open_code(path("nodir/f.dat"), true); }, 3},
      {"a file used as a directory (ENOTDIR)",
       [&] { return code_of(runtime::open_host_path(path("file/x").c_str(), runtime::open_read), HostOp::open); }, 3},
      {"a name too long (ENAMETOOLONG)",
       [&] { return code_of(runtime::open_host_path(long_name.c_str(), runtime::open_create), HostOp::open); }, 3},
      {"a link to itself (ELOOP)",
       [&] { return code_of(runtime::open_host_path(path("loop").c_str(), runtime::open_read), HostOp::open); }, 3},
      {"a read-only file opened for writing", [&] { return record_open_code(path("ro")); }, 5},
      {"a handle that is not open (EBADF)",
       [&] {
         char b[4];
         return code_of(host_file_ops.read_at(-1, b, sizeof b, 0), HostOp::read);
       },
       6},
      {"a full disk at a write (/dev/full)",
       [&] {
         int fd = runtime::open_host_path("/dev/full", runtime::open_read_write);
         long put = host_file_ops.write_at(fd, "abcd", 4, 0);
         host_file_ops.close(fd);
         return code_of(put, HostOp::write);
       },
       101},
      {"an error with no DOS meaning (EINVAL, a negative length)",
       [&] {
         int fd = runtime::open_host_path(path("file").c_str(), runtime::open_read_write);
         int r = host_file_ops.truncate(fd, -1);
         host_file_ops.close(fd);
         return code_of(r, HostOp::write);
       },
       31},
  };
  for (const Case& c : cases) {
    // The one case that needs a writable /dev/full is left out where the user cannot write it.
    if (c.expected == 101 && *testing_support::full_device_lack()) {
      std::printf("[ left out ] %s: %s\n", c.what, testing_support::full_device_lack());
      continue;
    }
    EXPECT_EQ(c.code(), c.expected) << c.what;
  }
}

// No handle left (EMFILE): in a child whose limit of open files is what it holds already.
TEST_F(HostErrors, NoHandleLeftIsTooManyOpenFiles) {
  write_file(path("f.dat"), std::string(92, 'r'));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int probe = open("/dev/null", O_RDONLY);
    close(probe);
    rlimit limit{.rlim_cur = static_cast<rlim_t>(probe), .rlim_max = static_cast<rlim_t>(probe)};
    if (probe < 0 || setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(99);
    _exit(record_open_code(path("f.dat")));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 4);
}

// The faults the host cannot be brought to here, a few rows of each rule: each errno once, and
// a full disk or quota as 101 on a write (a cut of the length, a sync and a close too) and as a
// refusal (5) elsewhere.
TEST_F(HostErrors, FaultsThisHostCannotMake) {
  using testing_support::FaultKind;
  using testing_support::FsOp;
  write_file(path("f.dat"), std::string(2 * 92, 'r'));
  struct Case {
    const char* what;
    FsOp op;
    int host_errno;
    int16_t expected;
  } cases[] = {
      {"EIO at a read", FsOp::read, EIO, 162},
      {"EIO at a write", FsOp::write, EIO, 162},
      {"ENOMEDIUM at an open", FsOp::open, ENOMEDIUM, 152},
      {"EROFS at an open", FsOp::open, EROFS, 150},
      {"ENOSPC at a write", FsOp::write, ENOSPC, 101},
      {"ENOSPC at an open", FsOp::open, ENOSPC, 5},
      {"EDQUOT at a write", FsOp::write, EDQUOT, 101},
      // The close of a written file stores too: NFS reports its delayed write errors there.
      {"ENOSPC at the close", FsOp::close, ENOSPC, 101},
      {"EDQUOT at the close", FsOp::close, EDQUOT, 101},
      {"EIO at the close", FsOp::close, EIO, 162},
      {"ENOSPC at the cut", FsOp::truncate, ENOSPC, 101},
      {"ENOSPC at the lock", FsOp::lock, ENOSPC, 5},
      {"ENOSPC at the size", FsOp::size, ENOSPC, 5},
      {"an errno with no DOS meaning at a read", FsOp::read, EOVERFLOW, 31},
      // The sync before the close stores what the writes left in memory, so a full disk there
      // is 101 as at a write; a file that cannot be synced needs none.
      {"EIO at the sync", FsOp::sync, EIO, 162},
      {"ENOSPC at the sync", FsOp::sync, ENOSPC, 101},
      {"EDQUOT at the sync", FsOp::sync, EDQUOT, 101},
      {"EINVAL at the sync (a device)", FsOp::sync, EINVAL, 0},
      {"ENOTSUP at the sync (a file system without it)", FsOp::sync, ENOTSUP, 0},
      {"EOPNOTSUPP at the sync", FsOp::sync, EOPNOTSUPP, 0},
      // The directory's sync after the create, the same; a directory the run may not read (it
      // may still create in it) cannot be opened for its sync, which the create did not need.
      {"EIO at the directory's sync", FsOp::sync_dir, EIO, 162},
      {"ENOSPC at the directory's sync", FsOp::sync_dir, ENOSPC, 101},
      {"EINVAL at the directory's sync", FsOp::sync_dir, EINVAL, 0},
      {"EACCES at the directory's sync", FsOp::sync_dir, EACCES, 0},
  };
  for (const Case& c : cases) {
    // The directory's sync names the directory, not the file.
    const char* part = c.op == FsOp::sync_dir ? "" : "f.dat";
    testing_support::fault_fs_start({testing_support::fault_matching(c.op, part, 0, 1, FaultKind::error, c.host_errno)});
    runtime::RecordFile f{};
    runtime::assign(f, path("f.dat").c_str());
    char record[92] = {};
    // Each step stops at the first pending code, so the one faulted is the one that gives it.
    runtime::rewrite(f, 92);  // open, lock, cut
    if (runtime::io_pending() == 0) runtime::write_record(f, record);
    if (runtime::io_pending() == 0) runtime::record_count(f);
    if (runtime::io_pending() == 0) runtime::seek(f, 0);
    if (runtime::io_pending() == 0) runtime::read_record(f, record);
    if (runtime::io_pending() == 0) runtime::close(f);
    EXPECT_EQ(runtime::io_result(), c.expected) << c.what;
    EXPECT_EQ(testing_support::fs_faults(), 1) << c.what;
    testing_support::fault_fs_stop();
    if (f.handle >= 0) runtime::close(f);
    runtime::clear_io_error();
  }
}

// The table reports what the host says, and the layer above decides: fdatasync of /dev/null is
// EINVAL at the table and no error for a record file written to it; a regular file and a
// directory sync, a missing directory does not.
TEST_F(HostErrors, SyncsAtTheTableAndAbove) {
  write_file(path("f.dat"), "x");
  int fd = runtime::open_host_path(path("f.dat").c_str(), runtime::open_read_write);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(host_file_ops.sync(fd), 0);
  host_file_ops.close(fd);
  int null = runtime::open_host_path("/dev/null", runtime::open_read_write);
  ASSERT_GE(null, 0);
  EXPECT_EQ(host_file_ops.sync(null), -EINVAL);
  host_file_ops.close(null);
  // The directory synced is the one held; what is held may be no directory.
  auto sync_held = [](const std::string& p) {
    runtime::LinkTrail links{};
    runtime::EntryInfo info;
    int h = runtime::hold_host_path(runtime::at_current, p.c_str(), &links, &info);
    if (h < 0) return h;
    int r = host_file_ops.sync_dir(h);
    host_file_ops.close(h);
    return r;
  };
  EXPECT_EQ(sync_held(dir.path), 0);
  EXPECT_EQ(sync_held(path("missing")), -ENOENT);
  EXPECT_EQ(sync_held(path("f.dat")), -ENOTDIR);

  runtime::RecordFile f{};
  runtime::assign(f, "/dev/null");
  runtime::reset(f, 92);
  ASSERT_EQ(runtime::io_result(), 0);
  char record[92] = {};
  runtime::write_record_synced(f, record);
  EXPECT_EQ(runtime::io_result(), 0);
  runtime::write_record(f, record);
  runtime::close(f);
  EXPECT_EQ(runtime::io_result(), 0);
}

}  // namespace
