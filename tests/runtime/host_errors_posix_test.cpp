#include <gtest/gtest.h>

#include <cerrno>

#include "runtime/io_codes.h"

namespace {

using runtime::HostOp;

TEST(HostErrors, EveryRowOfTheTable) {
  struct Case { int host_errno; HostOp op; int16_t code; } cases[] = {
      {ENOENT, HostOp::open, 2},       {ENOTDIR, HostOp::open, 3},    {ENAMETOOLONG, HostOp::open, 3},
      {ELOOP, HostOp::open, 3},        {EMFILE, HostOp::open, 4},     {ENFILE, HostOp::open, 4},
      {EACCES, HostOp::open, 5},       {EPERM, HostOp::open, 5},      {EISDIR, HostOp::open, 5},
      {ETXTBSY, HostOp::open, 5},      {EBUSY, HostOp::open, 5},      {EEXIST, HostOp::open, 5},
      {EBADF, HostOp::read, 6},        {EROFS, HostOp::open, 150},    {ENXIO, HostOp::open, 152},
      {ENODEV, HostOp::open, 152},     {ENOMEDIUM, HostOp::read, 152}, {EIO, HostOp::read, 162},
      {EIO, HostOp::write, 162},       {ENOSPC, HostOp::write, 101},  {EDQUOT, HostOp::write, 101},
      {EFBIG, HostOp::write, 101},     {ENOSPC, HostOp::open, 5},     {EDQUOT, HostOp::close, 5},
      {EINVAL, HostOp::read, 31},      {EOVERFLOW, HostOp::seek, 31}, {0, HostOp::other, 31},
  };
  for (const auto& c : cases)
    EXPECT_EQ(runtime::host_error_code(c.host_errno, c.op), c.code) << "errno " << c.host_errno;
}

}  // namespace
