#include "console/console.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <string>

#include "testkit/console_state.h"
#include "testkit/memory_device.h"
#include "testkit/portable.h"
#include "tests/support/run_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::run_captured;
using testing_support::screen_row;

// The functions given to run_captured capture nothing, so the keys they read leave the run through
// this variable.
std::string keys_read;

// Appends after each read, so when a run is ended early the keys read before that point are still
// there to check. Break checking is off, which lets a Ctrl-C byte arrive as an ordinary key.
void read_three_keys() {
  console::break_check = false;
  for (int i = 0; i < 3; ++i) keys_read += static_cast<char>(console::read_key());
}

// Three keys read with the break check off: what each input gives, and how the run ends.
TEST(ReadKey, ThreeKeysWithTheBreakCheckOff) {
  struct Case {
    const char* what;
    const char* keys;
    int status;
    std::string read;
  } cases[] = {
      {"an extended key gives 0, then its scan code", "\x1b[Ay", 0, std::string("\0\x48y", 3)},  // Up arrow, y
      {"the end of input ends the run as a break", "a", 255, "a"},
      {"Ctrl-C is a key", "\x03zz", 0, "\x03zz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console::MemoryConsole m;
    m.keys = c.keys;
    keys_read.clear();
    auto r = run_captured(m, read_three_keys);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(keys_read, c.read);
    EXPECT_EQ(r.message, "");
  }
}

// The Ctrl-C is found although the x before it is still unread, and before the write puts anything
// on screen. The cursor at row 2, column 1 shows that ^C is followed by a new line.
TEST(BreakKey, ACtrlCTypedAheadEndsTheRunAtTheNextConsoleCall) {
  console::MemoryConsole m;
  m.keys = "x\x03";
  keys_read.clear();
  auto r = run_captured(m, [] {
    console::write_text("never");
    keys_read += static_cast<char>(console::read_key());
  });
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.message, "");
  EXPECT_EQ(keys_read, "");
  EXPECT_EQ(screen_row(1).substr(0, 3), "^C ");
  EXPECT_EQ(console::cursor_row(), 2);
  EXPECT_EQ(console::cursor_column(), 1);
  EXPECT_EQ(testing_support::row_of("never"), 0);
}

TEST(BreakKey, APressBetweenCallsIsSeenAtTheNextConsoleCall) {
  console::MemoryConsole m;
  // Polls count from 0: the writes of "1" and "2" make polls 0 and 1, and poll 2 comes before "3"
  // is written, so the row reads 12^C.
  m.break_at_poll = 2;  // found during the third console call
  auto r = run_captured(m, [] {
    console::write_text("1");
    console::write_text("2");
    console::write_text("3");
    console::write_text("4");
  });
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(screen_row(1).substr(0, 5), "12^C ");
}

// A Ctrl-C that the decoder read while deciding that an ESC stood alone waits in the read-ahead
// queue, not at the terminal: once break_check is on, the next write still finds it.
TEST(BreakKey, ACtrlCReadAlongWithAKeyEndsTheRunAtTheNextWrite) {
  console::MemoryConsole m;
  m.keys = "\x1b\x03";
  keys_read.clear();
  auto r = run_captured(m, [] {
    console::break_check = false;
    keys_read += static_cast<char>(console::read_key());
    console::break_check = true;
    console::write_text("never");
  });
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(keys_read, "\x1b");
  EXPECT_EQ(testing_support::row_of("never"), 0);
  EXPECT_EQ(screen_row(1).substr(0, 3), "^C ");
}

TEST(BreakKey, OnlyReadsAndWritesTakeTheBreak) {
  console::MemoryConsole m;
  m.break_at_poll = 0;  // pressed before the run: the first read or write finds it
  auto r = run_captured(m, [] {
    console::pause(10);
    console::tone_on(1000);
    console::tone_off();
    console::get_time();
    console::set_text_colour(4);
    console::write_text("x");
  });
  EXPECT_EQ(r.status, 255);
  // The tone and the 10 ms on the clock prove that the calls before write_text ran with the break
  // already pending.
  EXPECT_EQ(m.tones.size(), 1u);
  EXPECT_EQ(m.now_ms, 10u);
  EXPECT_EQ(screen_row(1).substr(0, 3), "^C ");
}

// The script holds no keys, so the first read has to wait, and the signal arrives in that wait.
// break_check governs the Ctrl-C key, not the signal.
TEST(BreakKey, SigintEndsTheRunEvenWithBreakCheckOff) {
  console::MemoryConsole m;
  m.signal_at_wait = SIGINT;
  keys_read.clear();
  auto r = run_captured(m, read_three_keys);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.message, "");
  EXPECT_EQ(screen_row(1).substr(0, 2), "^C");
}

TEST(BreakKey, SigtermEndsTheRunWithoutCaretC) {
  console::MemoryConsole m;
  m.signal_at_wait = SIGTERM;
  auto r = run_captured(m, read_three_keys);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(screen_row(1), std::string(80, ' '));
}

// A tone's length is settled by the next tone_on or tone_off: the 1000 Hz tone runs from 0 to 100
// ms, where 800 Hz takes over until 150 ms. The 18 Hz request leaves no entry, and pause(0) does
// not move the clock.
TEST(Speaker, TonesAndPausesOnTheVirtualClock) {
  console::MemoryConsole m;
  auto r = run_captured(m, [] {
    console::tone_on(18);  // too low: nothing
    console::tone_on(1000);
    console::pause(100);
    console::tone_on(800);
    console::pause(50);
    console::tone_off();
    console::pause(0);
  });
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(m.tones.size(), 2u);
  EXPECT_EQ(m.tones[0].freq_hz, 1000);
  EXPECT_EQ(m.tones[0].length_ms, 100u);
  EXPECT_EQ(m.tones[1].freq_hz, 800);
  EXPECT_EQ(m.tones[1].start_ms, 100u);
  EXPECT_EQ(m.tones[1].length_ms, 50u);
  EXPECT_EQ(m.now_ms, 150u);
}

TEST(Clock, DateAndTimeFromTheDevice) {
  console::MemoryConsole m;
  // Half a second before midnight, so the 500 ms pause must carry through to the next day: 7 March
  // becomes 8 March and weekday 6 wraps to 0. The fourth value here is 0, yet the first date read
  // gives weekday 6, so the weekday follows from the date.
  m.start = {2026, 3, 7, 0, 23, 59, 59, 50};
  console::Date d{};
  console::Time t{};
  console::use_memory_console(m);
  d = console::get_date();
  t = console::get_time();
  EXPECT_EQ(d.year, 2026);
  EXPECT_EQ(d.month, 3);
  EXPECT_EQ(d.day, 7);
  EXPECT_EQ(d.day_of_week, 6);  // a Saturday
  EXPECT_EQ(t.hour, 23);
  EXPECT_EQ(t.minute, 59);
  console::pause(500);
  d = console::get_date();
  t = console::get_time();
  EXPECT_EQ(d.day, 8);
  EXPECT_EQ(d.day_of_week, 0);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.hundredths, 0);
}

// Names are sought in lower case while two of the entries are stored in upper case. A file with
// mode 0 is still found, as the lookup does not need to open it. The directory is found with mask
// 0x3F but not with 0x20, and a missing parent directory gives plain false.
TEST(FindEntry, MasksOnAPosixHost) {
  TempDir dir{};
  make_temp_dir(dir);
  std::string base = dir.path;
  write_file(base + "/TORVANE.CFG", "x");
  write_file(base + "/locked", "x");
  chmod((base + "/locked").c_str(), 0);
  runtime::make_directory((base + "/ERROR.LOG").c_str());
  console::MemoryConsole m;
  console::use_memory_console(m);
  struct Case { std::string name; uint8_t mask; bool found; } cases[] = {
      {base + "/torvane.cfg", 0x20, true},  {base + "/TORVANE.CFG", 0x3F, true},
      {base + "/locked", 0x20, true},       {base + "/error.log", 0x20, false},
      {base + "/error.log", 0x3F, true},    {base + "/missing", 0x3F, false},
      {base + "/no/such/thing", 0x3F, false},
  };
  // EXPECT rather than ASSERT, so a failed case does not skip the others or the removal of the
  // directory.
  for (const auto& c : cases) EXPECT_EQ(console::find_entry(c.name.c_str(), c.mask), c.found) << c.name;
  remove_temp_dir(dir);
}

}  // namespace

namespace {

// Two runs in one process on one device, as the unit tests and the logon fuzzer make them: a
// run ended by a signal while the decoder held the second ESC of ESC ESC leaves nothing behind,
// so the next run reads "y" as y and not as Alt-Y.
TEST(UseDevice, ARunEndedHalfwayThroughAKeyLeavesNothingForTheNext) {
  console::MemoryConsole m;
  m.keys = "\x1b\x1b";
  keys_read.clear();
  auto first = run_captured(m, [] {
    console::break_check = false;
    keys_read += static_cast<char>(console::read_key());
    console::signal_pending = SIGTERM;  // what the handler does when the signal comes
    console::write_text("never");
  });
  EXPECT_EQ(first.status, 255);
  EXPECT_EQ(keys_read, "\x1b") << "the first ESC, alone: nothing followed it in time";
  EXPECT_EQ(testing_support::row_of("never"), 0);

  m.keys.assign(1, 'y');  // the same device, its script begun again
  // Rewinding the script resets the device alone; the ESC held by the decoder must be dropped when
  // the second run starts. Were it kept, ESC y would decode as an extended key and the read would
  // give 0 instead of y.
  m.key_pos = 0;
  keys_read.clear();
  auto second = run_captured(m, [] {
    console::break_check = false;
    keys_read += static_cast<char>(console::read_key());
  });
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(keys_read, "y");
}

}  // namespace
