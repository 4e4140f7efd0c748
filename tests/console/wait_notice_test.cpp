// A wait for a held file that goes on past half a second says on the bottom row what it waits
// for, through the console: in the screen model and on the terminal, never in the text buffer
// that the error report copies; drawn again at a repaint, in the terminal's encoding and colours,
// and gone when the wait ends, whichever way. Measured on the in-memory console's virtual clock.
#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/screen.h"
#include "runtime/file_ops.h"
#include "runtime/host_words.h"
#include "runtime/io_codes.h"
#include "runtime/lock_wait.h"
#include "runtime/open_files.h"
#include "testkit/memory_device.h"
#include "tests/support/run_capture.h"

namespace {

using testing_support::run_captured;

console::MemoryConsole* memory = nullptr;
uint64_t free_at_ms = 0;  // virtual time from which the holder has let go
uint64_t repaint_at_ms = 0;  // when not 0: the terminal loses its screen then (a stop and a continue)

// What the wait showed, try by try: the virtual time and the notice, "" while none.
struct Try {
  uint64_t at_ms;
  std::string notice;
};
std::vector<Try> tries;

std::string notice_text() {
  const console::Screen& s = console::screen_model();
  if (!s.notice_on) return "";
  std::string t;
  for (int c = 0; c < console::screen_columns; ++c) t += static_cast<char>(s.notice[c * 2]);
  return t.substr(0, t.find_last_not_of(' ') + 1);
}

bool held_now() {
  tries.push_back({memory->now_ms, notice_text()});
  if (repaint_at_ms != 0 && memory->now_ms >= repaint_at_ms) {
    console::repaint_pending = 1;
    repaint_at_ms = 0;
  }
  return memory->now_ms < free_at_ms;
}
int held_lock(int) { return held_now() ? runtime::lock_busy : 0; }
int held_open(int, const char*, int) { return held_now() ? runtime::open_busy : 3; }

int16_t wait_code = -1;
const char* wait_path = "DATA/LASTON.DAT";
constexpr int lock_handle = 3;

// The two waits, each for the file at wait_path: the lock's by the path its handle was noted with.
struct WaitCase {
  const char* name;
  void (*wait)();
  const char* held_words;
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

const WaitCase waits[] = {
    {"Lock",
     [] {
       runtime::note_open(lock_handle, wait_path);
       wait_code = runtime::lock_with_wait(lock_handle);
       runtime::note_closed(lock_handle);
     },
     "held by another program"},
    {"BusyOpen",
     [] {
       int r = runtime::open_with_wait(runtime::at_current, wait_path, wait_path, runtime::open_read_write, runtime::deadline_after(runtime::lock_wait_ms));
       wait_code = static_cast<int16_t>(r == runtime::open_busy ? int{runtime::io_access_denied} : 0);
     },
     runtime::busy_open_words},
};

const WaitCase* current = nullptr;
std::string row_25_during;  // the text buffer's row 25 at the wait's last try
std::string notice_after;   // the notice once the wait was over

// The program's own bottom row, then the wait, then what is left.
void bottom_row_then_wait() {
  console::move_cursor(1, 25);
  console::write_text("the program's own bottom row");
  console::move_cursor(1, 3);
  current->wait();
  row_25_during = testing_support::screen_row(25);
  notice_after = notice_text();
}

struct WaitNotice : ::testing::TestWithParam<WaitCase> {
  runtime::FileOps saved = runtime::file_ops;
  console::MemoryConsole m;
  void SetUp() override {
    runtime::file_ops.try_lock = held_lock;
    runtime::file_ops.open = held_open;
    memory = &m;
    m.virtual_waits = true;
    m.keep_output = true;
    tries.clear();
    repaint_at_ms = 0;
    wait_code = -1;
    current = &GetParam();
  }
  void TearDown() override {
    runtime::file_ops = saved;
    runtime::wait_clock = runtime::host_wait_clock;
  }
  std::string expected() const {
    return std::string("waiting for LASTON.DAT, ") + GetParam().held_words + " (up to 5 s)";
  }
  // The first try that found the notice shown, or tries.size().
  size_t first_shown() const {
    size_t i = 0;
    while (i < tries.size() && tries[i].notice.empty()) ++i;
    return i;
  }
};

TEST_P(WaitNotice, AShortWaitShowsNothing) {
  free_at_ms = 400;
  auto r = run_captured(m, bottom_row_then_wait);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(wait_code, 0);
  EXPECT_EQ(first_shown(), tries.size()) << "shown at " << tries[first_shown()].at_ms << " ms";
  EXPECT_EQ(m.output.find("waiting for"), std::string::npos);
}

// Held for 1 s: from half a second on the line is shown, and the program's row 25 stays in the
// text buffer all the while; once the holder lets go the line goes and the row comes back.
TEST_P(WaitNotice, ALongWaitShowsWhatItWaitsForUntilItEnds) {
  free_at_ms = 1000;
  auto r = run_captured(m, bottom_row_then_wait);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(wait_code, 0);
  size_t first = first_shown();
  ASSERT_LT(first, tries.size()) << "never shown";
  EXPECT_GE(tries[first].at_ms, runtime::wait_notice_after_ms);
  EXPECT_LE(tries[first].at_ms, runtime::wait_notice_after_ms + 2 * runtime::lock_poll_ms);
  for (size_t i = first; i + 1 < tries.size(); ++i) EXPECT_EQ(tries[i].notice, expected()) << "at " << tries[i].at_ms;
  EXPECT_EQ(row_25_during.rfind("the program's own bottom row", 0), 0u) << row_25_during;
  EXPECT_EQ(notice_after, "");
  // On the terminal: the line, then the program's row drawn again in its place.
  size_t shown_at = m.output.find(expected());
  ASSERT_NE(shown_at, std::string::npos) << m.output;
  EXPECT_NE(m.output.find("the program's own bottom row", shown_at), std::string::npos) << "row 25 not drawn again";
}

// Held past the bound: the wait fails as access denied, with the line gone before the run goes on
// to report it.
TEST_P(WaitNotice, AWaitThatFailsLeavesNoLine) {
  free_at_ms = 60000;
  auto r = run_captured(m, bottom_row_then_wait);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(wait_code, runtime::io_access_denied);
  EXPECT_LT(first_shown(), tries.size());
  EXPECT_EQ(notice_after, "");
  EXPECT_EQ(testing_support::row_of("waiting for"), 0);
}

// The terminal lost its screen while the line was shown: the repaint draws it again.
TEST_P(WaitNotice, ARepaintDrawsTheLineAgain) {
  free_at_ms = 1500;
  repaint_at_ms = 1000;
  auto r = run_captured(m, bottom_row_then_wait);
  EXPECT_EQ(r.status, 0);
  size_t once = m.output.find(expected());
  ASSERT_NE(once, std::string::npos);
  size_t again = m.output.find(expected(), once + 1);
  ASSERT_NE(again, std::string::npos) << "not drawn again at the repaint";
  EXPECT_EQ(m.output.find(expected(), again + 1), std::string::npos) << "drawn more than twice";
}

// A break while the line is shown ends the run as any break does, and the line goes with it.
TEST_P(WaitNotice, ABreakTakesTheLineAway) {
  free_at_ms = 60000;
  m.break_at_poll = 150;  // a poll a try: 150 tries of 5 ms are past half a second
  auto r = run_captured(m, bottom_row_then_wait);
  EXPECT_EQ(r.status, 255);
  EXPECT_LT(first_shown(), tries.size()) << "the break came before the line";
  EXPECT_FALSE(console::screen_model().notice_on);
  size_t shown_at = m.output.find(expected());
  ASSERT_NE(shown_at, std::string::npos);
  EXPECT_NE(m.output.find("the program's own bottom row", shown_at), std::string::npos) << "the line stayed";
}

INSTANTIATE_TEST_SUITE_P(Waits, WaitNotice, ::testing::ValuesIn(waits),
                         [](const ::testing::TestParamInfo<WaitCase>& i) { return std::string(i.param.name); });

// The terminal's dialect: the glyphs as UTF-8 or as CP437 bytes, and without colour where
// NO_COLOR asks so.
TEST(WaitNoticeDialect, TheLineFollowsTheTerminalsEncodingAndColours) {
  struct Case {
    const char* name;
    console::OutputEncoding encoding;
    bool no_colour;
    std::string glyphs;  // what "L\u00c4ST\u00d6N.DAT" goes out as
    bool grey_bar;       // black on light grey: SGR 30 and 47
  } cases[] = {
      {"UTF-8", console::encoding_utf8, false, "L\u00c4ST\u00d6N.DAT", true},
      {"CP437", console::encoding_cp437, false, "L\x8EST\x99N.DAT", true},
      {"NO_COLOR", console::encoding_utf8, true, "L\u00c4ST\u00d6N.DAT", false},
  };
  runtime::FileOps saved = runtime::file_ops;
  runtime::file_ops.open = held_open;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console::MemoryConsole m;
    memory = &m;
    m.virtual_waits = true;
    m.keep_output = true;
    m.encoding = c.encoding;
    m.no_colour = c.no_colour;
    free_at_ms = 1000;
    tries.clear();
    auto r = run_captured(m, [] {
      console::write_text("x");
      runtime::open_with_wait(runtime::at_current, "DATA/L\u00c4ST\u00d6N.DAT", "DATA/L\u00c4ST\u00d6N.DAT", runtime::open_read_write, runtime::deadline_after(5000));
    });
    EXPECT_EQ(r.status, 0);
    size_t at = m.output.find("waiting for " + c.glyphs + ", ");
    ASSERT_NE(at, std::string::npos) << m.output;
    std::string before = m.output.substr(0, at);
    std::smatch sgr;
    ASSERT_TRUE(std::regex_search(before, sgr, std::regex("\x1b\\[([0-9;]*)m(?!.*\x1b\\[[0-9;]*m)")))
        << "no colours set for the line";
    std::string params(1, ';');
    params.append(sgr[1].str()).push_back(';');
    EXPECT_EQ(params.find(";30;") != std::string::npos && params.find(";47;") != std::string::npos, c.grey_bar)
        << params;
  }
  runtime::file_ops = saved;
  runtime::wait_clock = runtime::host_wait_clock;
}

// The line's own rules: the last component of the path, the seconds left rounded up, cut at a
// whole character; '?' in the cells for what code page 437 cannot show.
TEST(WaitNoticeText, NameSecondsAndCut) {
  struct Case {
    const char* path;
    int64_t left_ms;
    size_t room;
    std::string line;
  } cases[] = {
      {"DATA/LASTON.DAT", 5000, 200, "waiting for LASTON.DAT, held (up to 5 s)"},
      {"LASTON.DAT", 4990, 200, "waiting for LASTON.DAT, held (up to 5 s)"},
      {"a/b/history.dat", 2001, 200, "waiting for history.dat, held (up to 3 s)"},
      {"DATA/LASTON.DAT", 0, 200, "waiting for LASTON.DAT, held (up to 1 s)"},
      {"", 5000, 200, "waiting for a file, held (up to 5 s)"},
      {"D/\u00c4B", 5000, 14, "waiting for "},  // the cut falls inside the two bytes of the A
      {"D/\u00c4B", 5000, 15, "waiting for \u00c4"},
  };
  for (const Case& c : cases) {
    char out[256];
    runtime::wait_notice(c.path, "held", c.left_ms, out, c.room);
    EXPECT_EQ(std::string(out), c.line) << c.path << " " << c.left_ms << " " << c.room;
  }
  console::Screen s{};
  console::screen_reset(s);
  console::screen_set_notice(s, "A\u00c4\u20ac\x01\xff" "B");
  EXPECT_TRUE(s.notice_on);
  std::string cells;
  for (int c = 0; c < 6; ++c) cells += static_cast<char>(s.notice[c * 2]);
  EXPECT_EQ(cells, "A\x8E??" "?B");  // the euro sign, a control and a stray byte have no glyph here
  // Bytes that are not strictly UTF-8 (an overlong 'A', a surrogate) show no glyph, each byte a '?'.
  console::screen_set_notice(s, "\xe0\x81\x81|\xed\xa0\x80|");
  cells.clear();
  for (int c = 0; c < 8; ++c) cells += static_cast<char>(s.notice[c * 2]);
  EXPECT_EQ(cells, "???|???|");
  EXPECT_EQ(s.notice[1], console::notice_attribute);
  EXPECT_EQ(s.notice[79 * 2 + 1], console::notice_attribute);
  console::screen_set_notice(s, nullptr);
  EXPECT_FALSE(s.notice_on);
}

}  // namespace
