/*
 * Fills the shared table of host error codes with errno values.
 */
#include <cerrno>

#include "tests/support/host_error_values.h"

namespace testing_support {

// Positional, so the order must follow HostErrorValues.
const HostErrorValues host_errors = {EACCES, EMFILE, EROFS, ENXIO, EIO, ENOSPC, EDQUOT, EINVAL, EEXIST, ENOENT};

}  // namespace testing_support
