// A break key pressed while a run waits for a held file is taken from the console at the next try
// of the wait: where a break ends the run (Kelpward) it ends it with 255 at once, where it ends
// nothing (Torvane) the key is dropped and the wait goes on; other keys stay for the next read.
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>

#include "console/console.h"
#include "testkit/memory_device.h"
#include "runtime/file_ops.h"
#include "runtime/io_codes.h"
#include "runtime/lock_wait.h"
#include "tests/support/run_capture.h"

namespace {

using testing_support::run_captured;

int tries = 0;
int16_t wait_code = -1;
std::string keys_after;

int always_busy_lock(int) {
  ++tries;
  return runtime::lock_busy;
}
int always_busy_open(int, const char*, int) {
  ++tries;
  return runtime::open_busy;
}

// The two waits: for the lock between runs, and for an open of a file held without sharing.
struct WaitCase {
  const char* name;
  void (*wait)(uint32_t bound_ms);
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

const WaitCase waits[] = {
    {"lock", [](uint32_t bound_ms) { wait_code = runtime::lock_with_wait(0, runtime::deadline_after(bound_ms)); }},
    {"unshared hold",
     [](uint32_t bound_ms) {
       int r = runtime::open_with_wait(runtime::at_current, "held.dat", "held.dat", runtime::open_read_write, runtime::deadline_after(bound_ms));
       wait_code = static_cast<int16_t>(r == runtime::open_busy ? int{runtime::io_access_denied} : r);
     }},
};

struct FileWait : ::testing::TestWithParam<WaitCase> {
  runtime::FileOps saved = runtime::file_ops;
  void SetUp() override {
    runtime::file_ops.try_lock = always_busy_lock;
    runtime::file_ops.open = always_busy_open;
    tries = 0;
    wait_code = -1;
    keys_after.clear();
  }
  void TearDown() override { runtime::file_ops = saved; }
};

const WaitCase* current = nullptr;

TEST_P(FileWait, ABreakEndsTheRunAtOnceWhereBreaksEndIt) {
  current = &GetParam();
  console::MemoryConsole m;
  m.keys = "\x03";
  // The bound is far off: only the break can end the wait before it.
  auto r = run_captured(m, [] { current->wait(10000); });
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(wait_code, -1) << "the wait returned";
  EXPECT_EQ(tries, 1) << "the break was taken only after the first try";
  EXPECT_EQ(m.key_pos, m.keys.size()) << "the key stayed in the console";
  EXPECT_EQ(testing_support::screen_row(1).substr(0, 2), "^C");
}

TEST_P(FileWait, ABreakThatEndsNothingIsDroppedAndTheWaitGoesOn) {
  current = &GetParam();
  console::MemoryConsole m;
  m.keys = "\x03y\x03";
  auto r = run_captured(m, [] {
    console::break_check = false;
    current->wait(30);
    keys_after += static_cast<char>(console::read_key());
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(wait_code, runtime::io_access_denied);
  EXPECT_GT(tries, 1) << "the wait did not go on";
  EXPECT_EQ(m.key_pos, m.keys.size()) << "keys stayed in the console";
  EXPECT_EQ(keys_after, "y");  // the next read gets the other key, never the dropped breaks
}

TEST_P(FileWait, ASignalEndsTheWaitAtTheNextTry) {
  current = &GetParam();
  console::MemoryConsole m;
  auto r = run_captured(m, [] {
    console::break_check = false;
    console::signal_pending = SIGTERM;
    current->wait(10000);
  });
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(tries, 1);
}

// While breaks are held (the error report) a break ends nothing and stays pending.
TEST_P(FileWait, HeldBreaksStayPending) {
  current = &GetParam();
  console::MemoryConsole m;
  m.keys = "\x03";
  auto r = run_captured(m, [] {
    console::hold_breaks();
    current->wait(30);
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(wait_code, runtime::io_access_denied);
}

INSTANTIATE_TEST_SUITE_P(Waits, FileWait, ::testing::ValuesIn(waits),
                         [](const ::testing::TestParamInfo<WaitCase>& i) {
                           return std::string(i.param.name) == "lock" ? "Lock" : "UnsharedHold";
                         });

}  // namespace
