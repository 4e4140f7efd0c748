// The run's user, and fs.protected_hardlinks as /proc shows it. Where that cannot be read (no
// /proc, another kernel), nothing says users are kept from linking others' files, so they are
// taken not to be.
#include <fcntl.h>
#include <unistd.h>

#include "runtime/link_rules.h"

namespace runtime {

// The effective uid: the one the kernel checks the run's opens against.
uint32_t host_run_user() { return static_cast<uint32_t>(geteuid()); }

bool host_hard_links_protected() {
  int fd = ::open("/proc/sys/fs/protected_hardlinks", O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  char value[4] = {};
  ssize_t got = ::read(fd, value, sizeof value - 1);
  ::close(fd);
  return got > 0 && value[0] == '1';
}

}  // namespace runtime
