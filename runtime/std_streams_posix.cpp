// The standard streams on POSIX: descriptors 0, 1 and 2.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/std_streams.h"

namespace runtime {

void open_closed_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Every lower one is open by now, so the new descriptor is fd itself.
    int null_fd = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null_fd < 0) return;
    if (null_fd != fd) {
      dup2(null_fd, fd);
      close(null_fd);
    }
  }
}

}  // namespace runtime
