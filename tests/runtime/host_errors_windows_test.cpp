// The Windows error codes as the run-time error codes, as DOS gave them.
#include <windows.h>

#include <gtest/gtest.h>

#include "runtime/io_codes.h"

namespace {

using runtime::HostOp;

TEST(HostErrorsWindows, TheCodesDosKnewStayAndSharingAndLockViolationsAreAccessDenied) {
  struct Case { DWORD error; HostOp op; int16_t code; } cases[] = {
      {ERROR_FILE_NOT_FOUND, HostOp::open, 2},     {ERROR_PATH_NOT_FOUND, HostOp::open, 3},
      {ERROR_TOO_MANY_OPEN_FILES, HostOp::open, 4}, {ERROR_ACCESS_DENIED, HostOp::open, 5},
      {ERROR_INVALID_HANDLE, HostOp::read, 6},     {ERROR_SHARING_VIOLATION, HostOp::open, 5},
      {ERROR_LOCK_VIOLATION, HostOp::read, 5},     {ERROR_LOCK_VIOLATION, HostOp::other, 5},
      {ERROR_HANDLE_DISK_FULL, HostOp::write, 101}, {ERROR_DISK_FULL, HostOp::write, 101},
      {ERROR_DISK_FULL, HostOp::open, 5},          {ERROR_INVALID_NAME, HostOp::open, 3},
      {ERROR_FILENAME_EXCED_RANGE, HostOp::open, 3}, {ERROR_ALREADY_EXISTS, HostOp::open, 5},
      {ERROR_INVALID_PARAMETER, HostOp::read, 31}, {ERROR_NOT_ENOUGH_MEMORY, HostOp::other, 31},
  };
  for (const auto& c : cases)
    EXPECT_EQ(runtime::host_error_code(static_cast<int>(c.error), c.op), c.code) << "error " << c.error;
}

// 19 write-protected to 31 general failure: the critical errors, 150 plus their place.
TEST(HostErrorsWindows, CriticalErrorsAre150PlusTheirOffset) {
  for (DWORD e = ERROR_WRITE_PROTECT; e <= ERROR_GEN_FAILURE; ++e) {
    for (HostOp op : {HostOp::open, HostOp::read, HostOp::write})
      EXPECT_EQ(runtime::host_error_code(static_cast<int>(e), op), 150 + static_cast<int>(e - 19)) << "error " << e;
  }
  EXPECT_EQ(runtime::host_error_code(ERROR_NOT_READY, HostOp::read), 152);
  EXPECT_EQ(runtime::host_error_code(ERROR_GEN_FAILURE, HostOp::write), 162);
}

}  // namespace
