// The standard streams on POSIX: each closed descriptor of 0, 1 and 2 is the null device
// afterwards, an open one stays, and the next descriptor opened lands above them.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

#include "runtime/std_streams.h"

namespace {

bool is_null_device(int fd) {
  struct stat st {}, null_st {};
  return fstat(fd, &st) == 0 && stat("/dev/null", &null_st) == 0 && S_ISCHR(st.st_mode) &&
         st.st_rdev == null_st.st_rdev;
}

// In a child, so the test's own descriptors stay. Exit code: 0 when all held, else which failed.
int child_with_closed(const std::vector<int>& closed) {
  pid_t pid = fork();
  if (pid == 0) {
    int kept = open("/dev/zero", O_RDONLY);  // what an open descriptor is, to see it stays
    for (int fd = 0; fd <= 2; ++fd) dup2(kept, fd);
    close(kept);
    for (int fd : closed) close(fd);
    runtime::open_closed_standard_streams();
    for (int fd = 0; fd <= 2; ++fd) {
      bool was_closed = false;
      for (int c : closed) was_closed = was_closed || c == fd;
      if (is_null_device(fd) != was_closed) _exit(10 + fd);
    }
    int next = open("/dev/zero", O_RDONLY);
    _exit(next > 2 ? 0 : 20);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST(StandardStreams, EachClosedOneIsTheNullDevice) {
  const std::vector<int> cases[] = {{}, {0}, {1}, {2}, {0, 2}, {0, 1, 2}};
  for (const auto& closed : cases) {
    std::string what;
    for (int fd : closed) what += std::to_string(fd) + " ";
    EXPECT_EQ(child_with_closed(closed), 0) << "closed: " << what;
  }
}

}  // namespace
