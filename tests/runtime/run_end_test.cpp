/*
 * Runs small program bodies through run_program and checks how they end: the status returned, the
 * calls of the exit hook, and the message printed. A body installs counting_hook itself, then
 * returns, halts or raises a run-time error; the hook notes what it sees and may go on to a
 * further action. Bodies and hooks are lambdas that capture nothing, so they share their state
 * with the tests through the variables at file scope, which the fixture resets before each test.
 */
#include "runtime/run_end.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/io_codes.h"

namespace {

std::string message;
int hook_calls = 0;
// No code the tests set is -1, so a hook that never ran cannot be mistaken for one that saw 0.
int16_t pending_seen_in_hook = -1;
runtime::Hook hook_action = nullptr;
void (*body_to_run)() = nullptr;

// Calls itself through a pointer n times, then halts with 1.
void (*volatile deep_next)(int) = nullptr;
// Going through a volatile pointer keeps the compiler from folding the recursion away, so the halt
// has real frames to leave. It must not return: the call after it would go on with -1 and never
// stop.
void deep(int n) {
  deep_next = deep;
  if (n == 0) runtime::halt(1);
  deep_next(n - 1);
}

void capture(const char* bytes, int n) { message.append(bytes, static_cast<size_t>(n)); }

// The notes are made before the action, because an action that raises an error does not come back
// here.
void counting_hook() {
  ++hook_calls;
  pending_seen_in_hook = runtime::io_pending();
  if (hook_action != nullptr) hook_action();
}

struct RunEnd : ::testing::Test {
  void SetUp() override {
    message.clear();
    hook_calls = 0;
    pending_seen_in_hook = -1;
    hook_action = nullptr;
    runtime::standard_output = capture;
  }
};

TEST_F(RunEnd, NormalEndCallsTheHookOnceAndPrintsNothing) {
  int status = runtime::run_program([] { runtime::exchange_hook(counting_hook); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(hook_calls, 1);
  EXPECT_EQ(message, "");
}

TEST_F(RunEnd, HaltFromAnyDepthKeepsItsCode) {
  int status = runtime::run_program([] {
    runtime::exchange_hook(counting_hook);
    deep(20);
    runtime::halt(99);  // never reached: the halt at the bottom leaves every frame
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(hook_calls, 1);
  EXPECT_EQ(runtime::termination.exit_code, 1);
  EXPECT_EQ(runtime::termination.error_segment, 0);
  EXPECT_EQ(message, "");
}

TEST_F(RunEnd, RunTimeErrorPrintsTheStandardMessage) {
  int status = runtime::run_program([] { runtime::run_error(5, 0x00AB, 0x1F02); });
  EXPECT_EQ(status, 5);
  EXPECT_EQ(message, "Runtime error 005 at 00AB:1F02.\r\n");
}

// 300 is 0x12C, and its low byte 0x2C is 44, padded to three digits.
TEST_F(RunEnd, MessageShowsTheLowEightBitsOfTheCode) {
  runtime::run_program([] { runtime::run_error(300, 0xFFFF, 0x0001); });
  EXPECT_EQ(message, "Runtime error 044 at FFFF:0001.\r\n");
}

TEST_F(RunEnd, PendingCodeIsClearedBeforeTheHook) {
  runtime::run_program([] {
    runtime::exchange_hook(counting_hook);
    runtime::set_io_error(101);
    runtime::halt(3);
  });
  EXPECT_EQ(hook_calls, 1);
  EXPECT_EQ(pending_seen_in_hook, 0);
}

TEST_F(RunEnd, HookThatClearsTheAddressSilencesTheMessage) {
  hook_action = [] { runtime::termination.error_segment = runtime::termination.error_offset = 0; };
  int status = runtime::run_program([] {
    runtime::exchange_hook(counting_hook);
    runtime::run_error(2, 1, 2);
  });
  EXPECT_EQ(status, 2);
  EXPECT_EQ(message, "");
}

// The second error replaces the first entirely: status, code and address are those of 105, and
// nothing is printed for error 2.
TEST_F(RunEnd, ErrorInsideTheHookEndsAtOnceWithoutReenteringIt) {
  hook_action = [] { runtime::run_error(105, 0x0102, 0x0304); };
  int status = runtime::run_program([] {
    runtime::exchange_hook(counting_hook);
    runtime::run_error(2, 9, 9);
  });
  EXPECT_EQ(status, 105);
  EXPECT_EQ(hook_calls, 1);
  EXPECT_EQ(message, "Runtime error 105 at 0102:0304.\r\n");
}

// The status tells the outcomes apart: 100 comes from the second check, 7 would mean that it let
// the pending code pass.
TEST_F(RunEnd, CheckIoEndsOnlyWhenACodeIsPending) {
  int status = runtime::run_program([] {
    RG_CHECK_IO("a test's operation on", "no file");  // nothing pending: goes on
    runtime::set_io_error(100);
    // The expected offset is this line's number, reckoned back from the last expectation of the
    // test as __LINE__ - 5. Adding or removing a line between the two breaks the test.
    RG_CHECK_IO("a test's operation on", "no file");
    runtime::halt(7);
  });
  EXPECT_EQ(status, 100);
  EXPECT_NE(runtime::termination.error_segment, 0);
  EXPECT_EQ(runtime::termination.error_offset, __LINE__ - 5);
}

// The flush before the run end's output hears whether the standard message comes after it,
// as the hooks left the address, and runs before anything is printed.
TEST_F(RunEnd, TheFlushHearsWhetherTheMessageFollows) {
  struct Case {
    const char* what;
    void (*body)();
    runtime::Hook action;
    bool follows;
  } cases[] = {
      {"normal end", [] {}, nullptr, false},
      {"halt", [] { runtime::halt(3); }, nullptr, false},
      {"run-time error", [] { runtime::run_error(2, 1, 2); }, nullptr, true},
      {"address cleared by the hook", [] { runtime::run_error(2, 1, 2); },
       [] { runtime::termination.error_segment = runtime::termination.error_offset = 0; }, false},
  };
  // Static, so that the flush below can reach them without a capture, as a plain function pointer
  // requires.
  static int flushes;
  static bool heard;
  static std::string printed_before;
  auto saved = runtime::before_run_end;
  runtime::before_run_end = [](bool message_follows) {
    ++flushes;
    heard = message_follows;
    printed_before = message;
  };
  for (const Case& c : cases) {
    message.clear();
    flushes = 0;
    // Starts as the opposite of what is expected, so a flush that never ran cannot pass by chance.
    heard = !c.follows;
    printed_before = "unset";
    hook_action = c.action;
    body_to_run = c.body;
    runtime::run_program([] {
      runtime::exchange_hook(counting_hook);
      body_to_run();
    });
    EXPECT_EQ(flushes, 1) << c.what;
    EXPECT_EQ(heard, c.follows) << c.what;
    // Still empty at the flush even where the message follows, which shows the order of the two.
    EXPECT_EQ(printed_before, "") << c.what;
    EXPECT_EQ(message.empty(), !c.follows) << c.what;
  }
  // The pointer is shared by the whole process, and later runs must not call this test's flush.
  runtime::before_run_end = saved;
}

// The directory is left out, so the same source gives the same error address wherever it was
// built. Even an empty name gives a segment other than 0, as a zeroed address is what silences the
// message.
TEST(SourceSegment, DependsOnTheFileNameOnly) {
  EXPECT_EQ(runtime::source_segment("/a/b/logon_run.cpp"), runtime::source_segment("/other/place/logon_run.cpp"));
  EXPECT_NE(runtime::source_segment("logon_run.cpp"), runtime::source_segment("records.cpp"));
  EXPECT_NE(runtime::source_segment(""), 0);
}

}  // namespace
