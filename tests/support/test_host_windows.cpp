/*
 * Fixed answers for Windows: the reason is never empty, so tests skip.
 */
#include "tests/support/test_host.h"

namespace testing_support {

const bool posix_host = false;

const char* full_device_lack() { return "writes to /dev/full, which Windows lacks (the fault tables give the disk-full codes)"; }

}  // namespace testing_support
