// Which kind of host the tests run on, for the few cases that only a POSIX host can run: each
// starts with `if (!posix_host) GTEST_SKIP() << why;`, so the Windows run shows it skipped, with
// its reason. Whole files that only a POSIX host can run end in _posix_test.cpp instead.
#pragma once

namespace testing_support {

extern const bool posix_host;  // true on POSIX (test_host_posix.cpp), false on Windows

// Why this test process cannot write to /dev/full, the full disk a test stands in with (a
// machine whose /dev/full only root may write, or Windows, which has none); "" when it can.
// A test that needs it starts with `if (*full_device_lack()) GTEST_SKIP() << full_device_lack();`.
const char* full_device_lack();

}  // namespace testing_support
