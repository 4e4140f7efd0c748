// The terminal device on a pseudo-terminal: raw mode and its restoration on every way out,
// byte input with timeouts, signals and hang-up, output, the bell as speaker, the clock.
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "console/terminal_device.h"

namespace {

using console::terminal_device;

// One byte through the device's read, or what the read gave instead (the terminal here takes
// any room, the 16 of the contract are for a host that translates keys).
int read_byte(int wait_ms) {
  uint8_t b[16];
  int r = terminal_device.terminal.read(b, 1, wait_ms);
  return r > 0 ? b[0] : r;
}

// A pseudo-terminal in place of standard input (and, on request, standard output).
class TerminalDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(slave_, &original_), 0);
    saved_in_ = dup(STDIN_FILENO);
    ASSERT_EQ(dup2(slave_, STDIN_FILENO), STDIN_FILENO);
  }
  void TearDown() override {
    console::terminal_stop();
    console::signal_pending = 0;
    restore_stdout();
    dup2(saved_in_, STDIN_FILENO);
    close(saved_in_);
    if (master_ >= 0) close(master_);
    close(slave_);
  }
  void pty_as_stdout() {
    saved_out_ = dup(STDOUT_FILENO);
    dup2(slave_, STDOUT_FILENO);
  }
  void restore_stdout() {
    if (saved_out_ < 0) return;
    dup2(saved_out_, STDOUT_FILENO);
    close(saved_out_);
    saved_out_ = -1;
  }
  termios slave_settings() {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  void expect_original_settings(const termios& t) {
    EXPECT_EQ(t.c_lflag, original_.c_lflag);
    EXPECT_EQ(t.c_iflag, original_.c_iflag);
    EXPECT_EQ(t.c_oflag, original_.c_oflag);
    EXPECT_EQ(t.c_cc[VMIN], original_.c_cc[VMIN]);
    EXPECT_EQ(t.c_cc[VTIME], original_.c_cc[VTIME]);
  }
  // What the terminal side has received so far.
  std::string drain_master() {
    std::string got;
    pollfd p = {.fd = master_, .events = POLLIN, .revents = 0};
    while (poll(&p, 1, 100) > 0) {
      char buf[256];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  void send(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  int master_ = -1, slave_ = -1, saved_in_ = -1, saved_out_ = -1;
  termios original_{};
};

TEST_F(TerminalDeviceTest, RawModeWhileRunningAndTheSettingsBackAfter) {
  ASSERT_NE(original_.c_lflag & ICANON, 0u) << "a fresh pty starts in line mode";
  console::terminal_start();
  termios raw = slave_settings();
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
  console::terminal_stop();
  expect_original_settings(slave_settings());
  console::terminal_stop();  // a second stop changes nothing
  expect_original_settings(slave_settings());
}

TEST_F(TerminalDeviceTest, BytesAsTypedAndATimeoutWhenNoneCome) {
  console::terminal_start();
  send("a\x03\r\x1b[A");
  std::string got;
  for (int i = 0; i < 6; ++i) {
    int b = read_byte(1000);
    ASSERT_GE(b, 0) << "byte " << i;
    got += static_cast<char>(b);
  }
  EXPECT_EQ(got, "a\x03\r\x1b[A") << "Ctrl-C and CR arrive unchanged";
  EXPECT_EQ(read_byte(0), console::input_timeout);
  EXPECT_EQ(read_byte(20), console::input_timeout);
}

TEST_F(TerminalDeviceTest, ASignalWakesAWaitingRead) {
  console::terminal_start();
  pthread_t reader = pthread_self();
  std::thread sender([reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pthread_kill(reader, SIGTERM);
  });
  // Bounded, so a missing wake-up fails the test instead of hanging it.
  int b = read_byte(10000);
  sender.join();
  EXPECT_EQ(b, console::input_interrupted);
  EXPECT_EQ(console::signal_pending, SIGTERM);
  EXPECT_EQ(read_byte(0), console::input_interrupted)
      << "still pending until the console takes it";
  console::signal_pending = 0;
  EXPECT_EQ(read_byte(0), console::input_timeout);
}

TEST_F(TerminalDeviceTest, ASignalCutsAPauseShort) {
  console::terminal_start();
  EXPECT_TRUE(terminal_device.clock.sleep_ms(1));
  pthread_t sleeper = pthread_self();
  std::thread sender([sleeper] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pthread_kill(sleeper, SIGHUP);
  });
  bool slept = terminal_device.clock.sleep_ms(10000);
  sender.join();
  EXPECT_FALSE(slept);
  EXPECT_EQ(console::signal_pending, SIGHUP);
}

TEST_F(TerminalDeviceTest, HangUpEndsInput) {
  console::terminal_start();
  send("q");
  int first = read_byte(1000);
  EXPECT_EQ(first, 'q');
  close(master_);
  master_ = -1;
  EXPECT_EQ(read_byte(1000), console::input_end);
  EXPECT_EQ(read_byte(-1), console::input_end) << "and stays ended";
}

TEST_F(TerminalDeviceTest, OutputAndTheBellAsSpeaker) {
  console::terminal_start();
  pty_as_stdout();
  terminal_device.terminal.write("\x1b[1;25rok\n", 10);
  terminal_device.speaker.tone_on(440);  // a pty is no virtual console: one bell
  terminal_device.speaker.tone_off();
  restore_stdout();
  EXPECT_EQ(drain_master(), "\x1b[1;25rok\n\a") << "bytes exactly as written, no CR added";
}

TEST_F(TerminalDeviceTest, ClockIsTheLocalTime) {
  // The clock the device reads, not time(), which may read a coarser clock a tick behind it.
  auto seconds = [] {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec;
  };
  console::DateTime now{};
  std::time_t before = seconds();
  terminal_device.clock.now(&now);
  std::time_t after = seconds();
  std::tm t{};
  t.tm_year = now.year - 1900;
  t.tm_mon = now.month - 1;
  t.tm_mday = now.day;
  t.tm_hour = now.hour;
  t.tm_min = now.minute;
  t.tm_sec = now.second;
  t.tm_isdst = -1;
  std::time_t read = mktime(&t);
  EXPECT_GE(read, before);
  EXPECT_LE(read, after);
  EXPECT_EQ(now.day_of_week, t.tm_wday);
  EXPECT_LT(now.hundredths, 100);
}

// A crash, or an exit without terminal_stop, still gives the terminal its settings back.
TEST_F(TerminalDeviceTest, SettingsComeBackAfterACrashOrAPlainExit) {
  for (int crash = 0; crash < 2; ++crash) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      rlimit no_core = {.rlim_cur = 0, .rlim_max = 0};
      setrlimit(RLIMIT_CORE, &no_core);
      freopen("/dev/null", "w", stdout);  // the crash handler's terminal reset goes nowhere
      console::terminal_start();
      termios t{};
      tcgetattr(STDIN_FILENO, &t);
      if (t.c_lflag & ICANON) _exit(3);  // raw mode was not taken
      if (crash) abort();
      std::exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (crash) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    expect_original_settings(slave_settings());
  }
}

}  // namespace
