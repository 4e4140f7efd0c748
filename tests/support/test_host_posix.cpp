/*
 * Answers for POSIX hosts by opening /dev/full for writing and closing it again, without writing a
 * byte.
 */
#include "tests/support/test_host.h"

#include <fcntl.h>
#include <unistd.h>

namespace testing_support {

const bool posix_host = true;

const char* full_device_lack() {
  int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return "needs /dev/full, which this user cannot open for writing here";
  close(fd);
  return "";
}

}  // namespace testing_support
