/*
 * Tells the tests they run on a POSIX host.
 */
#include "tests/support/test_host.h"

namespace testing_support {

const bool posix_host = true;

}  // namespace testing_support
