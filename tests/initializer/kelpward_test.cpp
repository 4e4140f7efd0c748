/*
 * Runs the program that creates laston.dat on an in-memory console and compares the file, screen,
 * pauses, tones and exit status it leaves with fixed expectations. The fixture moves into a
 * temporary directory and sets the console's clock before run() hands that console to the capture
 * helper, so the record's time and day are known in advance. Tests that run more than once mostly
 * replace the console in between, which clears what the last run recorded but leaves the
 * directory's files in place. Later tests refuse the file's creation or interrupt the run at
 * chosen points, and check how far the file got.
 */
#include "initializer/initializer_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "console/console.h"
#include "console/device.h"
#include "testkit/console_state.h"
#include "testkit/memory_device.h"
#include "testkit/portable.h"
#include "tests/support/fault_fs.h"
#include "tests/support/run_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;

// The record a run at h:m on day-of-week dow must write, spelled out byte by byte.
std::string expected_record(const char* time_stamp, uint8_t dow) {
  // The record is 92 bytes, zero wherever nothing is set below. Each text follows a byte with its
  // length: the first has 23 characters, so r[4] is 23 and the text fills 5 to 27; the second has
  // 26 and fills 44 to 69.
  std::string r(92, '\0');
  const std::string a = "|01(|09Renegade BBS|01)";
  const std::string b = "|01(|09Kelpward v0.05\xE1|01)";
  r[4] = static_cast<char>(a.size());
  r.replace(5, a.size(), a);
  r[41] = 1;
  r[43] = static_cast<char>(b.size());
  r.replace(44, b.size(), b);
  r[74] = 5;
  r.replace(75, 5, "LoCaL");
  r[80] = 6;
  // The stamp must be exactly six characters, as in 12:07a. Another length would disagree with the
  // length byte and shift the bytes after it.
  r.replace(81, 6, time_stamp);
  r[89] = static_cast<char>(dow);
  r[91] = 1;
  return r;
}

struct Kelpward : ::testing::Test {
  TempDir dir{};
  std::string here;
  char saved[1024] = {};
  console::MemoryConsole m;
  void SetUp() override {
    make_temp_dir(dir);
    here = dir.path;
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(here.c_str()), 0);
    m.start = {2026, 12, 20, 0, 0, 7, 30, 0};  // a Sunday, 00:07
  }
  void TearDown() override {
    EXPECT_EQ(chdir(saved), 0);
    remove_temp_dir(dir);
  }
  RunResult run() { return run_captured(m, initializer::run_kelpward); }
};

TEST_F(Kelpward, WritesOneRecordAtSetTimesAndDays) {
  // The hours cover both ends of the 12-hour clock: 0 becomes 12 with a, 12 stays 12 with p, and
  // 23 becomes 11 with p. Days count from Sunday as 0, so Saturday the 26th is 6.
  struct Case { uint16_t day, h, min; const char* stamp; uint8_t dow; } cases[] = {
      {20, 0, 7, "12:07a", 0}, {26, 12, 30, "12:30p", 6}, {22, 23, 59, "11:59p", 2},
  };
  for (const auto& c : cases) {
    m = console::MemoryConsole{};
    // The fourth value stays 0 for all three dates while the expected days are 0, 6 and 2, so the
    // day has to follow from the date.
    m.start = {2026, 12, c.day, 0, c.h, c.min, 0, 0};
    auto r = run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(read_file(here + "/laston.dat"), expected_record(c.stamp, c.dow)) << c.stamp;
  }
}

TEST_F(Kelpward, TwoRunsInOneMinuteGiveIdenticalFiles) {
  run();
  std::string first = read_file(here + "/laston.dat");
  m = console::MemoryConsole{};
  // Only the seconds differ from the first run, 59 against 30, so equal files show that the record
  // keeps none.
  m.start = {2026, 12, 20, 0, 0, 7, 59, 0};
  run();
  EXPECT_EQ(read_file(here + "/laston.dat"), first);
}

TEST_F(Kelpward, ReplacesALongFileAndReusesItsUpperCaseName) {
  // 40 x 92 is 3680 bytes; were the old file not cut, its tail would remain after the new record.
  write_file(here + "/LASTON.DAT", std::string(92 * 40, 'x'));
  auto r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(here + "/LASTON.DAT"), expected_record("12:07a", 0));
  EXPECT_EQ(entries_named(here, "laston.dat"), std::vector<std::string>{"LASTON.DAT"});  // none beside it
}

TEST_F(Kelpward, ScreenPauseAndTone) {
  auto r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(screen_row(1).substr(0, 50), "TORVANE (v0.05\xE1) (10-05 Exp - 05-11 Exp)" + std::string(10, ' '));
  // Column comes first, then row, both from 1: the title's first three letters each have their own
  // attribute.
  EXPECT_EQ(attribute_at(1, 1), 11);
  EXPECT_EQ(attribute_at(2, 1), 3);
  EXPECT_EQ(attribute_at(3, 1), 8);
  EXPECT_EQ(screen_row(2).substr(0, 31), "(Renegade) Laston.dat Creater  ");
  EXPECT_EQ(attribute_at(12, 2), 11);
  EXPECT_EQ(screen_row(4).substr(0, 22), "Creating file : Done  ");
  EXPECT_EQ(attribute_at(1, 4), 3);
  // "Creating file : " takes 16 columns, so column 17 is the D of Done.
  EXPECT_EQ(attribute_at(17, 4), 15);
  EXPECT_EQ(screen_row(5).substr(0, 20), "Laston.dat created  ");
  EXPECT_EQ(attribute_at(1, 5), 3);
  EXPECT_EQ(console::cursor_row(), 6);
  // The tone starts at 130 ms, when the first pause ends, and its 100 ms match the second pause.
  EXPECT_EQ(m.pauses_ms, (std::vector<uint64_t>{130, 100}));
  ASSERT_EQ(m.tones.size(), 1u);
  EXPECT_EQ(m.tones[0].freq_hz, 1000);
  EXPECT_EQ(m.tones[0].start_ms, 130u);
  EXPECT_EQ(m.tones[0].length_ms, 100u);
}

TEST_F(Kelpward, RefusedCreationLeavesTheFileAndShowsTheStandardMessage) {
  struct Case { const char* what; bool directory; } cases[] = {{"read-only file", false}, {"directory", true}};
  for (const auto& c : cases) {
    std::string path = here + "/laston.dat";
    if (c.directory) {
      unlink(path.c_str());
      runtime::make_directory(path.c_str());
    } else {
      write_file(path, "old callers");
      chmod(path.c_str(), 0444);  // no write bit: read-only even for root
    }
    m = console::MemoryConsole{};
    auto r = run();
    EXPECT_EQ(r.status, 5) << c.what;
    EXPECT_EQ(r.message.substr(0, 21), "Runtime error 005 at ") << c.what;
    // The fixed start is 21 characters, which leaves 12 for the part after "at"; only its length
    // is checked.
    EXPECT_EQ(r.message.size(), 33u);
    EXPECT_EQ(row_of("Creating file"), 0) << c.what;
    if (!c.directory) {
      EXPECT_EQ(read_file(path), "old callers");
      chmod(path.c_str(), 0644);
      // Frees the name, so that the next case can put a directory there.
      unlink(path.c_str());
    } else {
      rmdir(path.c_str());
    }
  }
}

TEST_F(Kelpward, BreakAtEveryConsoleCallLeavesWhatThatStepAllows) {
  // Each console call looks for a break once; try a break at every one of them in turn.
  auto r = run();
  ASSERT_EQ(r.status, 0);
  // The uninterrupted run sets the loop's limit: k goes from 0 to calls - 1, one break for each
  // poll it made.
  const long calls = m.polls;
  const std::string record = expected_record("12:07a", 0);
  // The order of the values matters, because the loop compares them as progress: a later break
  // must never leave the file in an earlier state.
  enum State { untouched, empty, holding } last = untouched;
  int seen[3] = {0, 0, 0};
  for (long k = 0; k < calls; ++k) {
    // Restored on each pass, so that a file the run never touched can be told from one it emptied.
    write_file(here + "/laston.dat", "old");
    m = console::MemoryConsole{};
    m.start = {2026, 12, 20, 0, 0, 7, 0, 0};
    m.break_at_poll = k;
    r = run();
    EXPECT_EQ(r.status, 255) << k;
    EXPECT_EQ(r.message, "") << k;
    EXPECT_NE(row_of("^C"), 0) << k;
    std::string file = read_file(here + "/laston.dat");
    // Other contents all count as holding, and the comparison below then fails on a partly written
    // record.
    State now = file == "old" ? untouched : file.empty() ? empty : holding;
    if (now == holding) {
      EXPECT_EQ(file, record) << k;
    }
    // The banner leaves the file alone; once "Creating file : " shows it exists; "Done" means written.
    if (now == untouched) {
      EXPECT_EQ(row_of("Creating file"), 0) << k;
    }
    if (row_of("Creating file") != 0) {
      EXPECT_NE(now, untouched) << k;
    }
    if (row_of("Done") != 0) {
      EXPECT_EQ(now, holding) << k;
    }
    EXPECT_GE(now, last) << k;
    last = now;
    ++seen[now];
  }
  // Without these counts the loop could pass while never meeting one of the three states.
  EXPECT_GT(seen[untouched], 0);
  EXPECT_GT(seen[empty], 0);
  EXPECT_GT(seen[holding], 0);
}

}  // namespace

namespace {

// A break that comes after the last output, while the file is closed, still takes effect at the
// end of the run: the record is written, but the run ends as a break.
TEST_F(Kelpward, ABreakAfterTheLastOutputEndsTheRunAsABreak) {
  struct Case { int sig; bool shows_ctrl_c; } cases[] = {{SIGINT, true}, {SIGTERM, false}};
  for (const Case& c : cases) {
    m = console::MemoryConsole{};
    m.start = {2026, 12, 20, 0, 0, 7, 30, 0};
    testing_support::fault_fs_start();
    // The hook has to be set after fault_fs_start and before the run. It marks the signal as
    // pending just before laston.dat is closed, so both signals end with 255, but only SIGINT
    // shows ^C.
    testing_support::fault_fs_before(testing_support::FsOp::close, "laston.dat",
                                     [&] { console::signal_pending = c.sig; });
    RunResult r = run();
    testing_support::fault_fs_stop();
    EXPECT_EQ(r.status, 255) << c.sig;
    EXPECT_EQ(r.message, "") << c.sig;
    EXPECT_EQ(row_of("^C") != 0, c.shows_ctrl_c) << c.sig;
    EXPECT_EQ(read_file("laston.dat"), expected_record("12:07a", 0)) << c.sig;
  }
}

}  // namespace
