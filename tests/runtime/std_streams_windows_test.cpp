// The standard streams on Windows (under wine in CI): a missing standard handle and C library
// descriptor get the null device; one that is there stays.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <gtest/gtest.h>

#include "runtime/std_streams.h"

namespace {

TEST(StandardStreams, AMissingInputIsTheNullDeviceAndAPresentOneStays) {
  HANDLE saved_in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  int saved_fd = _dup(0);
  SetStdHandle(STD_INPUT_HANDLE, nullptr);
  _close(0);

  runtime::open_closed_standard_streams();
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  bool have = in != nullptr && in != INVALID_HANDLE_VALUE;
  DWORD type = have ? GetFileType(in) : FILE_TYPE_UNKNOWN;
  char b = 0;
  DWORD got = 1;
  BOOL read_ok = have && ReadFile(in, &b, 1, &got, nullptr);
  intptr_t crt_handle = _get_osfhandle(0);
  int crt_read = _read(0, &b, 1);
  HANDLE out_after = GetStdHandle(STD_OUTPUT_HANDLE);

  if (saved_fd >= 0) {
    _dup2(saved_fd, 0);
    _close(saved_fd);
  }
  SetStdHandle(STD_INPUT_HANDLE, saved_in);

  ASSERT_TRUE(have);
  EXPECT_EQ(type, static_cast<DWORD>(FILE_TYPE_CHAR));  // NUL
  EXPECT_TRUE(read_ok);
  EXPECT_EQ(got, 0u);  // the end of input at once
  EXPECT_EQ(crt_handle, reinterpret_cast<intptr_t>(in));
  EXPECT_EQ(crt_read, 0);
  EXPECT_EQ(out_after, out);
}

}  // namespace
