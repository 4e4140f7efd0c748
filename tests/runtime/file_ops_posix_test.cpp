// The POSIX file operations against the real file system: errno codes, FIFOs, sockets,
// /dev/full and the umask (file_ops_windows_test.cpp checks the Windows ones).
#include "runtime/file_ops.h"
#include "runtime/file_ops_posix.h"
#include "runtime/held_walk.h"
#include "runtime/link_rules.h"
#include "runtime/lock_wait.h"

#include <fcntl.h>
#include <pwd.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/bbs_tree.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_host.h"

namespace {

using runtime::host_file_ops;

using FileOps = testing_support::ScratchFilesTest;

TEST_F(FileOps, AFullDeviceStoresNothing) {
  if (*testing_support::full_device_lack()) GTEST_SKIP() << testing_support::full_device_lack();
  int fd = runtime::open_host_path("/dev/full", runtime::open_read_write);
  ASSERT_GE(fd, 0);
  char rec[92] = {};
  long put = host_file_ops.write_at(fd, rec, sizeof rec, 0);
  EXPECT_TRUE(put == -ENOSPC || (put >= 0 && put < static_cast<long>(sizeof rec))) << put;
  EXPECT_EQ(host_file_ops.close(fd), 0);
}

TEST_F(FileOps, ADirectoryIsRefusedInEveryMode) {
  for (int mode : {runtime::open_read, runtime::open_read_write, runtime::open_create})
    EXPECT_EQ(runtime::open_host_path(dir.path, mode), -EISDIR) << mode;
}

TEST_F(FileOps, ReadsAreShortAtTheEndAndZeroPastIt) {
  write_file(path("r.dat"), "abcdef");
  int fd = runtime::open_host_path(path("r.dat").c_str(), runtime::open_read);
  ASSERT_GE(fd, 0);
  char buf[8];
  EXPECT_EQ(host_file_ops.read_at(fd, buf, 4, 4), 2);
  EXPECT_EQ(std::string(buf, 2), "ef");
  EXPECT_EQ(host_file_ops.read_at(fd, buf, 4, 6), 0);
  EXPECT_EQ(host_file_ops.read_at(fd, buf, 4, 600), 0);
  EXPECT_EQ(host_file_ops.size(fd), 6);
  EXPECT_EQ(host_file_ops.write_at(fd, "x", 1, 0), -EBADF);  // opened for reading only
  EXPECT_EQ(host_file_ops.close(fd), 0);
  EXPECT_EQ(host_file_ops.close(fd), -EBADF);
}

TEST_F(FileOps, OpenModes) {
  EXPECT_EQ(runtime::open_host_path(path("missing").c_str(), runtime::open_read), -ENOENT);
  EXPECT_EQ(runtime::open_host_path(path("missing").c_str(), runtime::open_read_write), -ENOENT);
  EXPECT_EQ(runtime::open_host_path(path("no/such/dir").c_str(), runtime::open_create), -ENOENT);

  write_file(path("f"), "0123456789");
  int fd = runtime::open_host_path(path("f").c_str(), runtime::open_read_write);
  ASSERT_GE(fd, 0);
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_EQ(host_file_ops.write_at(fd, "AB", 2, 12), 2);  // past the end: the file grows
  EXPECT_EQ(host_file_ops.size(fd), 14);
  EXPECT_EQ(host_file_ops.truncate(fd, 3), 0);
  host_file_ops.close(fd);
  EXPECT_EQ(read_file(path("f")), "012");

  // Creating opens an existing file whole: the caller cuts it once it holds the lock.
  fd = runtime::open_host_path(path("f").c_str(), runtime::open_create);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(host_file_ops.size(fd), 3);
  host_file_ops.close(fd);
  EXPECT_EQ(read_file(path("f")), "012");

  fd = runtime::open_host_path(path("new").c_str(), runtime::open_create);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(host_file_ops.write_at(fd, "n", 1, 0), 1);
  host_file_ops.close(fd);
  EXPECT_EQ(read_file(path("new")), "n");
}

TEST_F(FileOps, AFileWithoutWriteBitsIsReadOnlyEvenForRoot) {
  write_file(path("ro"), "keep");
  chmod(path("ro").c_str(), 0444);
  for (int mode : {runtime::open_read_write, runtime::open_create})
    EXPECT_EQ(runtime::open_host_path(path("ro").c_str(), mode), -EACCES) << mode;
  EXPECT_EQ(read_file(path("ro")), "keep");  // creating did not cut it
  int fd = runtime::open_host_path(path("ro").c_str(), runtime::open_read);
  EXPECT_GE(fd, 0);
  host_file_ops.close(fd);
}

// A FIFO would block the open (or lose the data), a socket cannot be opened at all: both are
// refused at once as access denied, in every mode. Devices keep working.
TEST_F(FileOps, FifosAndSocketsAreRefusedWithoutBlocking) {
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string sock_path = path("sock");
  ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
  std::copy(sock_path.begin(), sock_path.end(), addr.sun_path);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  for (const char* name : {"fifo", "sock"})
    for (int mode : {runtime::open_read, runtime::open_read_write, runtime::open_create})
      EXPECT_EQ(runtime::open_host_path(path(name).c_str(), mode), -EACCES) << name << " " << mode;
  close(sock);
  int fd = runtime::open_host_path("/dev/null", runtime::open_read_write);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);  // blocking again once it is looked at
  EXPECT_EQ(host_file_ops.write_at(fd, "x", 1, 0), 1);
  EXPECT_EQ(host_file_ops.truncate(fd, 0), 0);  // a device has no length to cut
  // Every process on the machine locks the same byte of /dev/null: wait out another's hold.
  EXPECT_EQ(runtime::lock_with_wait(fd), 0);
  host_file_ops.close(fd);
}

// A DOS create never makes a read-only file: the owner may write whatever the umask, and the
// next opens for writing work too. The rest of the mode follows the umask.
TEST_F(FileOps, ACreatedFileIsWritableUnderAnyUmask) {
  mode_t saved = umask(0277);
  int fd = runtime::open_host_path(path("new").c_str(), runtime::open_create);
  umask(saved);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(host_file_ops.write_at(fd, "n", 1, 0), 1);
  host_file_ops.close(fd);
  struct stat st{};
  ASSERT_EQ(stat(path("new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  fd = runtime::open_host_path(path("new").c_str(), runtime::open_read_write);
  EXPECT_GE(fd, 0);
  host_file_ops.close(fd);
}

// The lock lies on one byte far past the records, so a reader or writer without locks is never
// held back (file_lock_test.cpp checks how it is held and given back).
TEST_F(FileOps, TheLockIsOneBytePastAnyRecord) {
  write_file(path("l.dat"), std::string(92, 'r'));
  int a = runtime::open_host_path(path("l.dat").c_str(), runtime::open_read_write);
  int b = runtime::open_host_path(path("l.dat").c_str(), runtime::open_read_write);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_EQ(host_file_ops.try_lock(a), 0);

  struct flock probe{};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = 0;  // the whole file and beyond
  ASSERT_EQ(fcntl(b, F_OFD_GETLK, &probe), 0);
  EXPECT_EQ(probe.l_type, F_WRLCK);
  EXPECT_EQ(probe.l_start, runtime::lock_offset);
  EXPECT_EQ(probe.l_len, runtime::lock_length);
  EXPECT_GT(runtime::lock_offset, int64_t{1} << 40);
  host_file_ops.close(b);
  host_file_ops.close(a);
}

TEST_F(FileOps, KindsAndListing) {
  write_file(path("A.DAT"), "");
  mkdir(path("SUB").c_str(), 0755);
  EXPECT_EQ(host_file_ops.kind(runtime::at_current, path("A.DAT").c_str()), runtime::entry_file);
  EXPECT_EQ(host_file_ops.kind(runtime::at_current, path("SUB").c_str()), runtime::entry_directory);
  EXPECT_EQ(host_file_ops.kind(runtime::at_current, path("none").c_str()), runtime::entry_none);
  EXPECT_EQ(host_file_ops.kind(runtime::at_current, path("A.DAT/x").c_str()), runtime::entry_none);
  EXPECT_EQ(host_file_ops.kind(runtime::at_current, "/dev/null"), runtime::entry_other);

  std::vector<std::string> names;
  auto collect = [](void* ctx, const char* name) { static_cast<std::vector<std::string>*>(ctx)->push_back(name); };
  EXPECT_EQ(runtime::list_host_directory(dir.path, collect, &names), 0);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A.DAT", "SUB"}));  // no "." or ".."
  EXPECT_EQ(runtime::list_host_directory(path("none").c_str(), collect, &names), -ENOENT);
}

// The open judges a link at the last component by its owner, link by link; read_link tells what
// the open meets, the owner by number, judged above the table. Links of the test's own user are followed (root's too), and a link into a
// missing file is never a way to create one.
TEST_F(FileOps, LinksAreFollowedWhenTheirOwnerIsTrusted) {
  write_file(path("real"), "real bytes");
  ASSERT_EQ(symlink("real", path("one").c_str()), 0);
  ASSERT_EQ(symlink(path("one").c_str(), path("two").c_str()), 0);
  ASSERT_EQ(symlink("gone", path("dangling").c_str()), 0);
  runtime::LinkInfo info{};
  EXPECT_EQ(host_file_ops.read_link(path("real").c_str(), &info), 0);
  EXPECT_EQ(host_file_ops.read_link(path("none").c_str(), &info), -ENOENT);
  ASSERT_EQ(host_file_ops.read_link(path("two").c_str(), &info), 1);
  EXPECT_STREQ(info.target, path("one").c_str());
  EXPECT_EQ(info.owner_kind, runtime::owner_numbered);
  EXPECT_EQ(info.owner_uid, geteuid());
  EXPECT_TRUE(runtime::link_trusted(info));
  EXPECT_EQ(std::string(info.owner).rfind("uid " + std::to_string(geteuid()), 0), 0u) << info.owner;

  int fd = runtime::open_host_path(path("two").c_str(), runtime::open_read_write);
  ASSERT_GE(fd, 0);
  char got[16] = {};
  EXPECT_EQ(host_file_ops.read_at(fd, got, sizeof got, 0), 10);
  EXPECT_STREQ(got, "real bytes");
  host_file_ops.close(fd);
  EXPECT_EQ(runtime::open_host_path(path("dangling").c_str(), runtime::open_create), -ENOENT);
  EXPECT_NE(access(path("gone").c_str(), F_OK), 0);

  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user (lchown)";
  ASSERT_EQ(lchown(path("one").c_str(), 65534, 65534), 0);
  ASSERT_EQ(host_file_ops.read_link(path("one").c_str(), &info), 1);
  EXPECT_EQ(info.owner_kind, runtime::owner_numbered);
  EXPECT_EQ(info.owner_uid, 65534u);
  EXPECT_FALSE(runtime::link_trusted(info));
  for (int mode : {runtime::open_read, runtime::open_read_write, runtime::open_create})
    EXPECT_EQ(runtime::open_host_path(path("two").c_str(), mode), -EACCES) << mode;  // the second link of the chain
  EXPECT_EQ(read_file(path("real")), "real bytes");
}

// The walk follows a link, to a directory on the way or to the file, by the one decision above
// the table: whatever owner the backend reports for it (here rewritten, as a Windows backend
// would report its classes), only the run's own and the system's are followed.
int reported_owner = runtime::owner_numbered;
int hold_reporting_owner(int at, const char* name, runtime::EntryInfo* info) {
  int h = host_file_ops.hold(at, name, info);
  if (h >= 0 && info->kind == runtime::entry_link) info->link.owner_kind = reported_owner;
  return h;
}

TEST_F(FileOps, TheWalkFollowsALinkByItsReportedOwner) {
  ASSERT_EQ(mkdir(path("REAL").c_str(), 0755), 0);
  write_file(path("REAL/A.DAT"), "abc");
  ASSERT_EQ(symlink("REAL", path("DIR").c_str()), 0);
  ASSERT_EQ(symlink("REAL/A.DAT", path("FILE").c_str()), 0);
  struct Case {
    int kind;
    bool followed;
  } cases[] = {{runtime::owner_run_user, true}, {runtime::owner_administrators, true},
               {runtime::owner_local_system, true}, {runtime::owner_another, false}};
  runtime::FileOps table = host_file_ops;
  table.hold = hold_reporting_owner;
  runtime::file_ops = table;
  for (const Case& c : cases) {
    reported_owner = c.kind;
    for (const char* name : {"DIR/A.DAT", "FILE"}) {
      int fd = runtime::open_host_path(path(name).c_str(), runtime::open_read);
      if (c.followed) {
        EXPECT_GE(fd, 0) << name << " of kind " << c.kind;
        if (fd >= 0) host_file_ops.close(fd);
      } else {
        EXPECT_EQ(fd, -EACCES) << name << " of kind " << c.kind;
      }
    }
  }
  runtime::file_ops = host_file_ops;
}

// What is written must be a regular file or a character device; a block device is only read.
TEST_F(FileOps, ABlockDeviceIsNeverOpenedForWriting) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a block device node (mknod)";
  ASSERT_EQ(mknod(path("block").c_str(), S_IFBLK | 0600, makedev(7, 7)), 0);
  EXPECT_EQ(runtime::open_host_path(path("block").c_str(), runtime::open_read_write), -EACCES);
  EXPECT_EQ(runtime::open_host_path(path("block").c_str(), runtime::open_create), -EACCES);
  int fd = runtime::open_host_path("/dev/null", runtime::open_read_write);
  EXPECT_GE(fd, 0);
  if (fd >= 0) {
    host_file_ops.close(fd);
  }
}

TEST(FileOpsTable, StartsAsTheHostTable) {
  EXPECT_EQ(runtime::file_ops.open.call, host_file_ops.open.call);
  EXPECT_EQ(runtime::file_ops.list_dir.call, host_file_ops.list_dir.call);
}

// A user is named by number and, where the user database has one, by name: a link's owner and
// the check's own account read alike.
TEST(FileOpsPosix, AUserIsNamedByNumberAndName) {
  struct Case {
    uid_t uid;
    size_t room;
  } cases[] = {{0, 64}, {geteuid(), 64}, {2147480000u, 64}, {0, 8}};
  for (const Case& c : cases) {
    struct passwd* pw = getpwuid(c.uid);
    std::string want = "uid " + std::to_string(c.uid);
    if (pw != nullptr) want += " (" + std::string(pw->pw_name).substr(0, 40) + ")";
    want = want.substr(0, c.room - 1);
    char out[64];
    std::memset(out, '#', sizeof out);
    runtime::name_user(c.uid, out, c.room);
    EXPECT_EQ(std::string(out), want) << c.uid << " in " << c.room;
  }
}

}  // namespace
