/*
 * Fills the shared table of host error codes with Windows error codes.
 */
#include <windows.h>

#include "tests/support/host_error_values.h"

namespace testing_support {

// Positional, so the values must stay in the order of HostErrorValues' fields.
const HostErrorValues host_errors = {ERROR_ACCESS_DENIED, ERROR_TOO_MANY_OPEN_FILES, ERROR_WRITE_PROTECT,
                                     ERROR_NOT_READY,     ERROR_GEN_FAILURE,         ERROR_DISK_FULL,
                                     ERROR_HANDLE_DISK_FULL, ERROR_INVALID_FUNCTION, ERROR_FILE_EXISTS,
                                     ERROR_FILE_NOT_FOUND};

}  // namespace testing_support
