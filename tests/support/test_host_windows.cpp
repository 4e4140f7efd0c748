/*
 * Tells the tests they run on Windows, so POSIX-only cases skip.
 */
#include "tests/support/test_host.h"

namespace testing_support {

const bool posix_host = false;

}  // namespace testing_support
