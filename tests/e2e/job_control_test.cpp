// Torvane stopped and continued at a question, as a shell's job control does it: the terminal
// goes back to the shell while stopped, and raw keys and the whole screen come back after.
// At the keyboard Ctrl-Z is only a key.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <memory>
#include <ostream>
#include <regex>
#include <string>

#include "tests/e2e/e2e_bbs.h"
#include "tests/e2e/process_runs.h"
#include "tests/support/bbs_fixture.h"

namespace {

const char* const question_1 = "Do you wish to logon localy? (y/n) :";
const char* const question_2 = "Do you wish to update files? (y/n) :";
const char* const banner_1 = "TORVANE (v0.5\u0393) (10-05 Exp - 05-11 Exp)";
const char* const banner_2 = "(Renegade) Sysop Local Logon";

struct StopCase {
  const char* name;
  int stop_signal;  // 0: Ctrl-Z typed at the keyboard instead
  int question;     // 1 or 2: where the run waits when it comes
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

const StopCase stop_cases[] = {
    {"SigtstpAtFirstQuestion", SIGTSTP, 1},
    {"SigtstpAtSecondQuestion", SIGTSTP, 2},
    {"SigstopAtFirstQuestion", SIGSTOP, 1},
    {"CtrlZKeyAtFirstQuestion", 0, 1},
};

// What the test saw while the program was stopped and after it went on.
struct Seen {
  bool stopped = false;
  termios while_stopped{};
  std::string written_on_stop;  // the program's output from the signal to the stop
  bool raw_again = false;
  bool redrawn = false;
};

bool raw_keys(int slave) {
  termios t{};
  return tcgetattr(slave, &t) == 0 && (t.c_lflag & (ICANON | ECHO)) == 0;
}

// Stops the program, looks at the terminal, wipes the screen as a shell's output would, then
// continues it and waits for raw keys and the screen drawn again.
std::string stop_and_continue(e2e::StepControl& ctl, int sig, const std::vector<std::string>& rows, Seen& seen) {
  pid_t pid = ctl.program();
  size_t mark = ctl.output().size();
  if (kill(pid, sig) != 0) return "kill failed";
  if (!ctl.wait_until([&] { return e2e::process_state(pid) == 'T'; }, 5000)) return "the program did not stop";
  seen.stopped = true;
  // Written before the stop, so on its way already; SIGSTOP leaves no chance to write.
  if (sig == SIGTSTP) ctl.wait_until([&] { return ctl.output().find("\x1b[r", mark) != std::string::npos; }, 2000);
  seen.written_on_stop = ctl.output().substr(mark);
  tcgetattr(ctl.slave(), &seen.while_stopped);
  ctl.feed_screen("\x1b[H\x1b[2J");
  if (kill(pid, SIGCONT) != 0) return "kill failed";
  seen.raw_again = ctl.wait_until([&] { return raw_keys(ctl.slave()); }, 5000);
  seen.redrawn = ctl.wait_until(
      [&] {
        for (const auto& row : rows)
          if (!ctl.screen_holds(row)) return false;
        return true;
      },
      5000);
  if (!seen.raw_again) return "raw keys did not come back";
  if (!seen.redrawn) return "the screen was not drawn again";
  return "";
}

struct JobControl : e2e::BbsTest<::testing::TestWithParam<StopCase>> {};

TEST_P(JobControl, StopAndContinueAtAQuestion) {
  const StopCase& c = GetParam();
  Seen seen;
  std::vector<std::string> rows = {banner_1, banner_2, question_1};
  if (c.question == 2) rows = {banner_1, banner_2, std::string(question_1) + " Yes", question_2};
  std::vector<e2e::KeyStep> steps = {{question_1, "Y"}, {question_2, "Y"}};
  e2e::KeyStep& at = steps[c.question - 1];
  if (c.stop_signal != 0) {
    at.action = [&](e2e::StepControl& ctl) { return stop_and_continue(ctl, c.stop_signal, rows, seen); };
  } else {
    at.keys = "\x1a" + at.keys;
  }
  e2e::RunPlan plan = e2e::plan_for("torvane", bbs.main, e2e::sunday_0007, steps);
  plan.job_control = true;  // else the kernel drops a SIGTSTP, whatever the program does
  auto r = std::make_unique<e2e::RunResult>();
  e2e::run_in_terminal(plan, *r);
  ASSERT_EQ(r->failure, "") << e2e::screen_dump(*r);
  ASSERT_TRUE(r->exited) << "signal " << r->signal;
  EXPECT_EQ(r->exit_code, 0);

  if (c.stop_signal != 0) {
    EXPECT_TRUE(seen.stopped);
    if (c.stop_signal == SIGTSTP) {
      // The shell gets its terminal back: its settings, no scroll region, colours reset.
      EXPECT_TRUE(e2e::same_settings(r->before, seen.while_stopped))
          << "before: " << e2e::describe_settings(r->before)
          << "\nstopped: " << e2e::describe_settings(seen.while_stopped);
      EXPECT_EQ(e2e::last_scroll_region(seen.written_on_stop), "") << seen.written_on_stop;
      EXPECT_TRUE(std::regex_search(seen.written_on_stop, std::regex("\x1b\\[0?m[\r\n]*$")))
          << "not released at the end: " << seen.written_on_stop;
    }
  }
  // The whole screen, drawn again after the wipe, then answered.
  EXPECT_EQ(e2e::row_text(*r, 1), banner_1) << e2e::screen_dump(*r);
  EXPECT_EQ(e2e::row_text(*r, 2), banner_2);
  EXPECT_EQ(e2e::row_text(*r, 4).substr(0, 4), "-\u2500");
  EXPECT_EQ(e2e::row_text(*r, 5), std::string(question_1) + " Yes");
  EXPECT_EQ(e2e::row_text(*r, 6), std::string(question_2) + " Yes");
  for (int row = 7; row <= 25; ++row) EXPECT_EQ(e2e::row_text(*r, row), "") << "row " << row;
  EXPECT_EQ(r->cursor_row, 7);
  EXPECT_EQ(r->cursor_column, 1);

  EXPECT_EQ(read_file(bbs.data + "/LASTON.DAT"), e2e::sunday_record(e2e::fixture_sysop) + bbs.laston);
  EXPECT_EQ(read_file(bbs.data + "/HISTORY.DAT"), e2e::history_counted(bbs, 1));
  EXPECT_EQ(read_file(bbs.main + "/RENEGADE.DAT"), testing_support::system_record(e2e::data_path, 1));
  e2e::expect_terminal_restored(*r);
}

INSTANTIATE_TEST_SUITE_P(Stops, JobControl, ::testing::ValuesIn(stop_cases),
                         [](const ::testing::TestParamInfo<StopCase>& i) { return std::string(i.param.name); });

}  // namespace
