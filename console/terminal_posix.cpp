// The console device on the controlling terminal. All host calls of the console live here.
#include "console/terminal_device.h"
#include "console/terminal_posix.h"

#include <fcntl.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "runtime/clock.h"

namespace console {

namespace {

termios saved_termios;
termios raw_termios;  // what enter_raw_mode set, for putting back after a stop
volatile std::sig_atomic_t raw_active = 0;  // saved_termios holds settings to put back
volatile std::sig_atomic_t raw_wanted = 0;  // the run has the terminal: raw again after a stop
int wake_pipe[2] = {-1, -1};                // written by the signal handlers
int speaker_fd = -1;                        // a Linux virtual console, or -1
volatile std::sig_atomic_t sounding = 0;    // a console tone is on
volatile std::sig_atomic_t wrote_output = 0;
volatile std::sig_atomic_t continues = 0;   // SIGCONTs handled, to tell a stop from none
bool output_lost = false;
bool started = false;

// The PC timer's input clock, divided by the frequency for the tone control.
constexpr long pit_clock_hz = 1193180;

// Puts the saved settings back and silences the speaker. Only async-signal-safe calls.
void restore_terminal() {
  if (sounding) {
    ioctl(speaker_fd, KIOCSOUND, 0);
    sounding = 0;
  }
  if (raw_active) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
    raw_active = 0;
  }
}

// Raw keys: no line editing, no echo, Ctrl-C, Ctrl-Z and Ctrl-S as bytes, CR as typed, and output
// exactly as rendered. Saves the settings it replaces. Only async-signal-safe calls.
void enter_raw_mode() {
  if (raw_active) {
    // Still ours after a stop the run could not see (SIGSTOP), but the shell may have changed it.
    tcsetattr(STDIN_FILENO, TCSANOW, &raw_termios);
    return;
  }
  if (tcgetattr(STDIN_FILENO, &saved_termios) != 0) return;
  termios raw = saved_termios;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw_termios = raw;
  raw_active = 1;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) raw_active = 0;
}

// Writes every byte, waiting out a full non-blocking terminal. Returns false when the output
// is gone (a closed pipe, a lost terminal).
bool write_all(int fd, const char* bytes, size_t n) {
  while (n > 0) {
    ssize_t k = write(fd, bytes, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p = {.fd = fd, .events = POLLOUT, .revents = 0};
        poll(&p, 1, -1);
        continue;
      }
      return false;
    }
    bytes += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

void wake() {
  if (wake_pipe[1] >= 0) {
    char b = 1;
    ssize_t ignored = write(wake_pipe[1], &b, 1);
    (void)ignored;
  }
}

// SIGINT, SIGTERM, SIGHUP: the run ends at the next console call; the pipe wakes a waiting
// read or pause. A second one while the first is still pending ends the process at once, for a
// run stuck outside the console.
void on_end_signal(int sig) {
  int saved_errno = errno;
  if (signal_pending != 0) {
    restore_terminal();
    signal(sig, SIG_DFL);
    raise(sig);
  }
  signal_pending = sig;
  wake();
  errno = saved_errno;
}

// A crash: the terminal back to normal (scroll region and colours too, the cursor kept), then
// the default action.
void on_fatal_signal(int sig) {
  restore_terminal();
  if (wrote_output) {
    static const char reset[] = "\0337\033[r\0338\033[0m";
    ssize_t ignored = write(STDOUT_FILENO, reset, sizeof reset - 1);
    (void)ignored;
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

// Leaves the screen usable for the shell: scroll region and colours reset, the cursor kept,
// then a line end so what the shell says starts a line of its own.
void release_screen() {
  static const char reset[] = "\0337\033[r\0338\033[0m\r\n";
  ssize_t ignored = write(STDOUT_FILENO, reset, sizeof reset - 1);
  (void)ignored;
}

// Raw keys again while the run is in the foreground (a background process setting the terminal
// would be stopped again), and the screen drawn anew. Only async-signal-safe calls.
void take_terminal_back() {
  if (raw_wanted && tcgetpgrp(STDIN_FILENO) == getpgrp()) enter_raw_mode();
  if (wrote_output) {
    repaint_pending = 1;
    wake();
  }
}

// SIGTSTP (job control or kill; at the keyboard Ctrl-Z is a key): the terminal as the shell
// left it, then the stop itself. Execution comes back here after SIGCONT, whose handler has run
// by then. The kernel drops the stop of an orphaned process group (a session leader, a run under
// setsid, a shell gone): then no SIGCONT came, and the run takes the terminal back as if none
// of this had happened. Counting the continues sees what the kernel did; guessing orphanhood
// beforehand would need every member of the group and its parent.
void on_stop_signal(int) {
  int saved_errno = errno;
  std::sig_atomic_t continues_before = continues;
  restore_terminal();
  if (wrote_output) release_screen();
  signal(SIGTSTP, SIG_DFL);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);
  struct sigaction sa{};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTSTP, &sa, nullptr);
  if (continues == continues_before) take_terminal_back();
  errno = saved_errno;
}

// SIGCONT, after any stop (SIGSTOP too).
void on_continue_signal(int) {
  int saved_errno = errno;
  continues = continues + 1;
  take_terminal_back();
  errno = saved_errno;
}

void drain_wake_pipe() {
  char sink[64];
  while (wake_pipe[0] >= 0 && read(wake_pipe[0], sink, sizeof sink) > 0) {
  }
}

// Waits on the wake pipe and, when with_input, standard input, until the deadline (-1: none).
// Returns 1 when input is ready (or stdin reports an end), 0 at the deadline, -1 for a signal
// (or, while waiting for input, a screen to draw again).
int wait_for(bool with_input, int wait_ms) {
  int64_t deadline = wait_ms < 0 ? -1 : runtime::monotonic_ms() + wait_ms;
  for (;;) {
    if (signal_pending != 0) {
      drain_wake_pipe();
      return -1;
    }
    int timeout = -1;
    if (deadline >= 0) {
      int64_t left = deadline - runtime::monotonic_ms();
      timeout = left > 0 ? static_cast<int>(left) : 0;
    }
    pollfd fds[2] = {{.fd = wake_pipe[0], .events = POLLIN, .revents = 0},
                     {.fd = with_input ? STDIN_FILENO : -1, .events = POLLIN, .revents = 0}};
    int r = poll(fds, 2, timeout);
    if (r < 0) {
      if (errno == EINTR) continue;
      return 1;  // nothing sane to wait on; let the read report it
    }
    if (fds[0].revents != 0) {
      drain_wake_pipe();
      if (signal_pending != 0 || (with_input && repaint_pending != 0)) return -1;
    }
    if (fds[1].revents != 0) return 1;
    if (r == 0 && timeout == 0) return 0;
  }
}

int terminal_read(uint8_t* bytes, int room, int wait_ms) {
  for (;;) {
    int w = wait_for(true, wait_ms);
    if (w < 0) return input_interrupted;
    if (w == 0) return input_timeout;
    ssize_t k = read(STDIN_FILENO, bytes, static_cast<size_t>(room));
    if (k > 0) return static_cast<int>(k);
    if (k == 0) return input_end;
    if (errno == EINTR || errno == EAGAIN) continue;
    return input_end;  // EIO after a hang-up, or a closed descriptor
  }
}

void terminal_write(const char* bytes, size_t n) {
  if (output_lost) return;
  wrote_output = 1;
  if (!write_all(STDOUT_FILENO, bytes, n)) output_lost = true;  // nobody sees more output
}

void terminal_now(DateTime* out) {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  time_t seconds = t.tv_sec;
  tm local{};
  localtime_r(&seconds, &local);
  date_time_of(local, static_cast<uint16_t>(t.tv_nsec / 10000000), out);
}

bool terminal_sleep_ms(uint32_t ms) {
  int wait_ms = ms > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(ms);
  return wait_for(false, wait_ms) == 0;
}

void terminal_tone_on(uint16_t freq_hz) {
  if (speaker_fd >= 0 && freq_hz > 0 &&
      ioctl(speaker_fd, KIOCSOUND, static_cast<int>(pit_clock_hz / freq_hz)) == 0) {
    sounding = 1;
    return;
  }
  write_all(STDOUT_FILENO, "\a", 1);
}

void terminal_tone_off() {
  if (sounding) {
    ioctl(speaker_fd, KIOCSOUND, 0);
    sounding = 0;
  }
}

// A Linux virtual console answers the keyboard-type query; other terminals do not.
int find_virtual_console() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
    char type = 0;
    if (isatty(fd) && ioctl(fd, KDGKBTYPE, &type) == 0) return fd;
  }
  return -1;
}

void install(int sig, void (*handler)(int), int flags) {
  struct sigaction sa{};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

void stop_at_exit() { terminal_stop(); }

// The character set of the locale the environment names, into out; "" when it names none that
// is installed. The process keeps the locale it had (the C locale).
void environment_codeset(char* out, size_t room) {
  out[0] = '\0';
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  char saved[256] = "C";
  if (current != nullptr && std::strlen(current) < sizeof saved) std::strcpy(saved, current);
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    if (codeset != nullptr && std::strlen(codeset) < room) std::strcpy(out, codeset);
  }
  std::setlocale(LC_CTYPE, saved);
}

}  // namespace

OutputEncoding terminal_encoding() {
  static bool chosen = false;
  static OutputEncoding encoding = encoding_utf8;
  if (!chosen) {
    char codeset[64];
    environment_codeset(codeset, sizeof codeset);
    encoding = encoding_for(std::getenv("TERM"), codeset);
    chosen = true;
  }
  return encoding;
}

ColourDialect terminal_colours() { return colour_dialect_for(std::getenv("TERM")); }

void terminal_start() {
  // Handlers first, so no signal can come between raw mode and the means to undo it.
  if (!started) {
    started = true;
    if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) wake_pipe[0] = wake_pipe[1] = -1;
    // No SA_RESTART: a signal must cut a waiting poll short.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) install(sig, on_end_signal, 0);
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT})
      install(sig, on_fatal_signal, SA_NODEFER);
    install(SIGPIPE, SIG_IGN, 0);
    install(SIGTSTP, on_stop_signal, 0);
    install(SIGCONT, on_continue_signal, 0);
    std::atexit(stop_at_exit);
  }
  output_lost = false;
  speaker_fd = find_virtual_console();
  if (isatty(STDIN_FILENO)) {
    raw_wanted = 1;
    enter_raw_mode();
  }
}

void terminal_stop() {
  raw_wanted = 0;
  restore_terminal();
}

const Device terminal_device = {
    {terminal_write, terminal_read, nullptr, no_colour_asked, terminal_encoding, terminal_colours},
    {terminal_now, terminal_sleep_ms},
    {terminal_tone_on, terminal_tone_off},
};

}  // namespace console
