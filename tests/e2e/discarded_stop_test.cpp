// A stop the kernel drops: Torvane leads its own session in the terminal, so its process group is
// orphaned and SIGTSTP does not stop it. The run takes the terminal back at once, as if no stop
// had come: raw keys (a single y answers), and the screen exactly as before, cell by cell.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <memory>
#include <string>

#include "tests/e2e/e2e_bbs.h"
#include "tests/e2e/process_runs.h"
#include "tests/support/bbs_fixture.h"

namespace {

const char* const question_1 = "Do you wish to logon localy? (y/n) :";
const char* const question_2 = "Do you wish to update files? (y/n) :";

bool raw_keys(int slave) {
  termios t{};
  return tcgetattr(slave, &t) == 0 && (t.c_lflag & (ICANON | ECHO)) == 0;
}

// The first cell (or the cursor) where the two screens differ; "" when none does.
std::string screen_difference(const e2e::RunResult& a, const e2e::RunResult& b) {
  for (int row = 1; row <= e2e::screen_rows; ++row)
    for (int col = 1; col <= e2e::screen_columns; ++col) {
      const e2e::Cell& x = e2e::cell_at(a, col, row);
      const e2e::Cell& y = e2e::cell_at(b, col, row);
      if (x.glyph != y.glyph || x.fg != y.fg || x.bg != y.bg || x.blink != y.blink || x.bold != y.bold)
        return "cell " + std::to_string(col) + "," + std::to_string(row) + ": \"" + x.glyph + "\" fg " +
               std::to_string(x.fg) + " bg " + std::to_string(x.bg) + " against \"" + y.glyph + "\" fg " +
               std::to_string(y.fg) + " bg " + std::to_string(y.bg);
    }
  if (a.cursor_row != b.cursor_row || a.cursor_column != b.cursor_column)
    return "cursor " + std::to_string(a.cursor_column) + "," + std::to_string(a.cursor_row) + " against " +
           std::to_string(b.cursor_column) + "," + std::to_string(b.cursor_row);
  return "";
}

struct DiscardedStop : e2e::BbsTest<> {};

TEST_F(DiscardedStop, RawKeysAndTheSameScreenComeBackAtOnce) {
  auto before = std::make_unique<e2e::RunResult>();
  auto now = std::make_unique<e2e::RunResult>();
  std::string released, difference = "never compared";
  bool raw_again = false, stopped = false;
  auto stop = [&](e2e::StepControl& ctl) -> std::string {
    pid_t pid = ctl.program();
    ctl.copy_screen_to(*before);
    size_t mark = ctl.output().size();
    if (kill(pid, SIGTSTP) != 0) return "kill failed";
    // The terminal released for the stop: the scroll region and colours reset, a line end.
    if (!ctl.wait_until([&] { return ctl.output().find("\x1b[r", mark) != std::string::npos; }, 3000))
      return "the stop was not seen";
    released = ctl.output().substr(mark);
    // Then back as it was, with no SIGCONT from anyone.
    ctl.wait_until(
        [&] {
          stopped = stopped || e2e::process_state(pid) == 'T';
          raw_again = raw_keys(ctl.slave());
          ctl.copy_screen_to(*now);
          difference = screen_difference(*now, *before);
          return raw_again && difference.empty();
        },
        3000);
    return "";
  };
  std::vector<e2e::KeyStep> steps = {{question_1, "y", "", stop}, {question_2, "y"}};
  auto r = std::make_unique<e2e::RunResult>();
  e2e::run_in_terminal(e2e::plan_for("torvane", bbs.main, e2e::sunday_0007, steps), *r);
  ASSERT_EQ(r->failure, "") << e2e::screen_dump(*r);
  ASSERT_TRUE(r->exited) << "signal " << r->signal;
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_FALSE(stopped) << "the kernel stopped a session leader";
  EXPECT_NE(released.find("\x1b[0m"), std::string::npos) << released;
  EXPECT_TRUE(raw_again) << "the keys stayed cooked after the stop";
  EXPECT_EQ(difference, "") << e2e::screen_dump(*now);
  e2e::expect_terminal_restored(*r);
  EXPECT_EQ(read_file(bbs.data + "/LASTON.DAT"), e2e::sunday_record(e2e::fixture_sysop) + bbs.laston);
  EXPECT_EQ(read_file(bbs.data + "/HISTORY.DAT"), e2e::history_counted(bbs, 1));

  // The rest of the run as if no stop had come: the same screen as a run without one.
  auto plain = std::make_unique<e2e::RunResult>();
  e2e::run_in_terminal(e2e::plan_for("torvane", bbs.main, e2e::sunday_0007, {{question_1, "y"}, {question_2, "y"}}),
                       *plain);
  ASSERT_EQ(plain->failure, "");
  EXPECT_EQ(screen_difference(*r, *plain), "") << e2e::screen_dump(*r);
}

}  // namespace
