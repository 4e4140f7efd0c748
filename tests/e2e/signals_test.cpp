// Torvane ended from outside while a question waits: SIGTERM, SIGHUP and SIGINT, a terminal that
// hangs up, and standard input that ends. Each must end the run with 255, give the terminal its
// settings back, never hang, and leave the files as the phase it ended in allows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_bbs.h"
#include "tests/e2e/process_runs.h"
#include "tests/e2e/pty_harness.h"

namespace {

// How the run is ended once the question is on the screen.
enum class Ending { signal, hang_up };

struct Interrupted {
  std::string failure;  // "" when the harness got through
  bool exited = false;
  int exit_code = -1;
  int signal = 0;
  bool settings_readable = false;
  bool saw_raw = false;  // the terminal was in raw mode while the question waited
  termios before{}, after{};
  std::string output;
};

long long now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Waits for the child until the deadline; kills it and says so when it does not end.
void reap(pid_t pid, long long deadline, Interrupted& r) {
  int status = 0;
  for (;;) {
    pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    if (now_ms() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      r.failure = "the program hung";
      break;
    }
    usleep(10 * 1000);
  }
  r.exited = WIFEXITED(status);
  r.exit_code = r.exited ? WEXITSTATUS(status) : -1;
  r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// Runs torvane in dir in an 80 x 25 pseudo-terminal, sends keys, waits until the output holds
// wait_for, then ends it as asked. Never waits longer than timeout_ms.
void run_and_interrupt(const std::string& dir, const std::string& keys, const std::string& wait_for, Ending ending,
                       int sig, Interrupted& r, int timeout_ms = 8000) {
  // A fixed clock, so the new record is known.
  std::vector<std::string> env = e2e::child_environment(e2e::sunday_0007);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = e2e::program_path("torvane");
  char* argv[] = {program.data(), nullptr};

  int master = -1, slave = -1;
  r.failure = e2e::open_screen_pty(master, slave);
  if (!r.failure.empty()) return;
  tcgetattr(slave, &r.before);
  pid_t pid = fork();
  if (pid == 0) {
    close(master);
    if (login_tty(slave) != 0) _exit(126);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  if (pid < 0) {
    r.failure = std::string("fork: ") + std::strerror(errno);
    close(master);
    close(slave);
    return;
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  const long long deadline = now_ms() + timeout_ms;
  bool keys_sent = keys.empty(), acted = false;
  auto drain = [&] {
    char buf[4096];
    for (;;) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) {
        r.output.append(buf, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      return;
    }
  };
  // Keys go once the first question shows; the ending once wait_for shows after them.
  size_t keys_at = 0;
  while (!acted && now_ms() <= deadline) {
    pollfd p = {.fd = master, .events = POLLIN, .revents = 0};
    poll(&p, 1, 20);
    drain();
    if (!keys_sent && r.output.find("logon localy?") != std::string::npos) {
      if (write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) r.failure = "keys not sent";
      keys_sent = true;
      keys_at = r.output.size();
    }
    if (keys_sent && r.output.find(wait_for, keys_at > 0 ? keys_at - 1 : 0) != std::string::npos) {
      termios during{};
      r.saw_raw = tcgetattr(slave, &during) == 0 && (during.c_lflag & (ICANON | ECHO)) == 0;
      if (ending == Ending::signal) kill(pid, sig);
      else close(master), master = -1;
      acted = true;
    }
    int status = 0;
    if (!acted && waitpid(pid, &status, WNOHANG) == pid) {
      r.failure = "the program ended before \"" + wait_for + "\" showed";
      r.exited = WIFEXITED(status);
      r.exit_code = r.exited ? WEXITSTATUS(status) : -1;
      close(master);
      close(slave);
      return;
    }
  }
  if (!acted) r.failure = "\"" + wait_for + "\" never showed";
  if (master >= 0) {
    // Keep reading, so a program writing its last lines never blocks on a full terminal.
    while (now_ms() <= deadline) {
      int status = 0;
      pid_t w = waitpid(pid, &status, WNOHANG);
      if (w == pid) {
        drain();
        r.exited = WIFEXITED(status);
        r.exit_code = r.exited ? WEXITSTATUS(status) : -1;
        r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        break;
      }
      pollfd p = {.fd = master, .events = POLLIN, .revents = 0};
      poll(&p, 1, 20);
      drain();
    }
    if (!r.exited && r.signal == 0) reap(pid, now_ms(), r);
  } else {
    reap(pid, deadline, r);
  }
  r.settings_readable = tcgetattr(slave, &r.after) == 0;
  if (master >= 0) close(master);
  close(slave);
}

const char* const question_1 = "logon localy?";
const char* const question_2 = "update files?";

struct Case {
  const char* name;
  Ending ending;
  int sig;
  bool second_question;
  const char* why;  // the line on standard error, after "torvane: " (a hung-up terminal shows none)
};

const Case cases[] = {
    {"SigtermAtFirstQuestion", Ending::signal, SIGTERM, false, "stopped by a terminate signal (SIGTERM)"},
    {"SighupAtFirstQuestion", Ending::signal, SIGHUP, false, "stopped by a hang-up (SIGHUP)"},
    {"SigintAtFirstQuestion", Ending::signal, SIGINT, false, "stopped by an interrupt signal (SIGINT)"},
    {"HangUpAtFirstQuestion", Ending::hang_up, 0, false, ""},
    {"SigtermAtSecondQuestion", Ending::signal, SIGTERM, true, "stopped by a terminate signal (SIGTERM)"},
    {"SighupAtSecondQuestion", Ending::signal, SIGHUP, true, "stopped by a hang-up (SIGHUP)"},
    {"SigintAtSecondQuestion", Ending::signal, SIGINT, true, "stopped by an interrupt signal (SIGINT)"},
    {"HangUpAtSecondQuestion", Ending::hang_up, 0, true, ""},
};

// The last line of a run that a stop ended: what stopped it, once the terminal is handed back.
std::string stop_line(const std::string& why, const char* line_end) {
  return "torvane: " + why + "; exit code 255" + line_end;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Names the case in test listings instead of its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

struct TorvaneEndedFromOutside : e2e::BbsTest<::testing::TestWithParam<Case>> {

  // The phase's files: at the first question nothing is touched; at the second laston.dat is
  // complete and the other two are as they were.
  void expect_files(bool logon_recorded) {
    std::string laston = read_file(bbs.data + "/LASTON.DAT");
    if (logon_recorded) {
      EXPECT_EQ(laston, e2e::caller_record(e2e::fixture_sysop, e2e::fixture_location, "12:07a", 0, 0) + bbs.laston);
    } else {
      EXPECT_EQ(laston, bbs.laston);
    }
    EXPECT_EQ(read_file(bbs.data + "/HISTORY.DAT"), bbs.history);
    EXPECT_EQ(read_file(bbs.main + "/RENEGADE.DAT"), bbs.renegade);
    EXPECT_EQ(access((bbs.main + "/ERROR.LOG").c_str(), F_OK), -1) << "a break is no run-time error";
    std::vector<std::string> main_names = e2e::names_in(bbs.main);
    EXPECT_EQ(main_names, (std::vector<std::string>{"DATA", "RENEGADE.DAT", "TORVANE.CFG"}));
  }
};

TEST_P(TorvaneEndedFromOutside, EndsWith255AndRestoresTheTerminal) {
  const Case& c = GetParam();
  Interrupted r;
  run_and_interrupt(bbs.main, c.second_question ? "y" : "", c.second_question ? question_2 : question_1, c.ending,
                    c.sig, r);
  ASSERT_EQ(r.failure, "") << r.output;
  ASSERT_TRUE(r.exited) << "ended by signal " << r.signal;
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_FALSE(e2e::has_standard_message(r.output));
  if (c.ending == Ending::signal) {
    // The terminal is still there: it must have its settings back.
    ASSERT_TRUE(r.settings_readable);
    EXPECT_TRUE(r.saw_raw) << "the question did not wait in raw mode";
    EXPECT_TRUE(e2e::same_settings(r.before, r.after)) << "before: " << e2e::describe_settings(r.before)
                                                        << "\nafter:  " << e2e::describe_settings(r.after);
    // After the terminal's reset, so the screen the run left is as it was.
    EXPECT_TRUE(ends_with(r.output, stop_line(c.why, "\r\n"))) << r.output;
    EXPECT_EQ(r.output.find("torvane: "), r.output.size() - stop_line(c.why, "\r\n").size());
  }
  expect_files(c.second_question);
}

INSTANTIATE_TEST_SUITE_P(Endings, TorvaneEndedFromOutside, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

struct TorvaneInputEnds : TorvaneEndedFromOutside {};

TEST_F(TorvaneInputEnds, NullInputEndsAtTheFirstQuestion) {
  e2e::ProcessPlan plan = e2e::process_plan("torvane", bbs.main, "", e2e::sunday_0007);
  plan.input_file = "/dev/null";
  e2e::ProcessResult r = e2e::run_process(plan);
  ASSERT_EQ(r.failure, "") << r.output;
  ASSERT_TRUE(r.exited) << "ended by signal " << r.signal;
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_NE(r.output.find(question_1), std::string::npos);
  EXPECT_TRUE(ends_with(r.output, stop_line("stopped: standard input ended before an answer", "\n"))) << r.output;
  expect_files(false);
}

TEST_F(TorvaneInputEnds, PipeThatEndsAfterOneAnswerEndsAtTheSecondQuestion) {
  e2e::ProcessResult r = e2e::run_process(e2e::process_plan("torvane", bbs.main, "y", e2e::sunday_0007));
  ASSERT_EQ(r.failure, "") << r.output;
  ASSERT_TRUE(r.exited) << "ended by signal " << r.signal;
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_NE(r.output.find(question_2), std::string::npos);
  EXPECT_TRUE(ends_with(r.output, stop_line("stopped: standard input ended before an answer", "\n"))) << r.output;
  expect_files(true);
}

}  // namespace
