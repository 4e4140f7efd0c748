/*
 * Checks that the first I/O code set stays pending until it is fetched, which puts it back to 0.
 */
#include "runtime/io_codes.h"

#include <gtest/gtest.h>

namespace {

TEST(PendingCode, FetchingClearsItAndTheFirstCodeStays) {
  runtime::clear_io_error();
  EXPECT_EQ(runtime::io_result(), 0);
  runtime::set_io_error(2);
  runtime::set_io_error(101);
  EXPECT_EQ(runtime::io_pending(), 2);
  EXPECT_EQ(runtime::io_result(), 2);
  EXPECT_EQ(runtime::io_result(), 0);
}

}  // namespace
