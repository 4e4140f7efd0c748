#include "tests/e2e/pty_harness.h"

#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef RG_E2E_BUILD_DIR
#define RG_E2E_BUILD_DIR "."
#endif
#ifndef RG_E2E_FAKETIME
#define RG_E2E_FAKETIME ""
#endif

namespace e2e {

namespace {

// ANSI colour order (red first) back to the PC palette order (blue first); its own inverse.
constexpr int ansi_to_dos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Gives 0 to 15, or -1 for a colour outside those sixteen, such as a direct RGB one. ANSI index 1
// becomes 4, and the bright index 9 becomes 8 + 4 = 12.
int palette_colour(const VTermColor& c, bool foreground) {
  // Tested first because a default colour in libvterm also carries an ordinary colour type, and
  // would otherwise be judged by that.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return foreground ? 7 : 0;
  if (!VTERM_COLOR_IS_INDEXED(&c)) return -1;
  int idx = c.indexed.idx;
  if (idx < 8) return ansi_to_dos[idx];
  if (idx < 16) return 8 + ansi_to_dos[idx - 8];
  return -1;
}

// Appends one code point as one to four bytes. U+2500 takes the third branch: 0xE0 | 2, 0x80 |
// 0x14 and 0x80 | 0 give E2 94 80. The value is not checked for being a valid code point.
void put_utf8(std::string& s, uint32_t cp) {
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Splits UTF-8 text into one string per character.
std::vector<std::string> glyphs_of(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    // The lead byte alone decides the length, so text must be well-formed UTF-8 and start on a
    // character boundary.
    size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

// Looks for text within a single row, so a phrase that wraps onto the next line is not found. An
// empty text matches at once. Comparing cell by cell, not byte by byte, keeps characters of
// several bytes aligned with their columns.
bool screen_holds(VTerm* vt, const std::string& text) {
  VTermScreen* screen = vterm_obtain_screen(vt);
  int rows = 0, columns = 0;
  vterm_get_size(vt, &rows, &columns);
  std::vector<std::string> want = glyphs_of(text);
  for (int row = 0; row < rows; ++row) {
    // Has room for max_window_columns cells; run_in_terminal refuses wider windows before an
    // emulator is made.
    std::string line[max_window_columns];
    for (int col = 0; col < columns; ++col) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, VTermPos{.row = row, .col = col}, &cell);
      // A cell that was never written holds no character; it counts as a blank, so that awaited
      // text with spaces matches across it.
      if (cell.chars[0] == 0) line[col].push_back(' ');
      for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && cell.chars[k] != 0; ++k) put_utf8(line[col], cell.chars[k]);
    }
    // With 80 columns and a text of 5 characters, start runs from 0 to 75.
    for (int start = 0; start + static_cast<int>(want.size()) <= columns; ++start) {
      size_t k = 0;
      while (k < want.size() && line[start + k] == want[k]) ++k;
      if (k == want.size()) return true;
    }
  }
  return false;
}

// user is the RunResult registered together with the callbacks; returning 1 tells libvterm that
// the bell was handled.
int count_bell(void* user) {
  ++static_cast<RunResult*>(user)->bells;
  return 1;
}

// libvterm hands over here what a terminal would answer to the host, such as a cursor position
// report. Dropping it means the program gets no reply to such queries.
void discard_output(const char*, size_t, void*) {}

long long now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// What a PC-ANSI terminal draws for the bytes 0x80 to 0xFF, as UTF-8 for libvterm, from glibc's
// own IBM437 table (not the programs' one).
struct Cp437Glyphs {
  // Indexed by the byte minus 0x80, so byte 0xFF is at 127.
  std::string high[128];
};

// Fills g; "" or why it could not.
std::string load_cp437_glyphs(Cp437Glyphs& g) {
  iconv_t cd = iconv_open("UTF-8", "IBM437");
  if (cd == reinterpret_cast<iconv_t>(-1))
    return "iconv cannot convert from IBM437 (glibc's gconv module IBM437.so is missing)";
  std::string failed;
  for (int b = 0x80; b < 0x100 && failed.empty(); ++b) {
    char in = static_cast<char>(b), out[8];
    char* from = &in;
    char* to = out;
    size_t in_left = 1, out_left = sizeof out;
    if (iconv(cd, &from, &in_left, &to, &out_left) == static_cast<size_t>(-1))
      failed = "iconv has no IBM437 glyph for byte " + std::to_string(b);
    // out_left is what remains unused of the 8 bytes: a glyph of three bytes leaves 5, and 8 - 5 =
    // 3 are kept.
    g.high[b - 0x80].assign(out, sizeof out - out_left);
  }
  iconv_close(cd);
  return failed;
}

// How the emulated terminal reads the program's bytes: as UTF-8 and ECMA-48, or as a PC-ANSI
// terminal does.
struct TerminalInput {
  const Cp437Glyphs* cp437 = nullptr;  // each byte above 0x7F is its CP437 glyph; nullptr for UTF-8
  // SGR as the MS-DOS console driver takes it: a parameter other than 0, 1, 5, 30-37 and 40-47
  // does nothing and is noted in r.foreign_sgr; 1 is the bright half (libvterm's bold as bright).
  bool ansi_sys = false;
  std::string csi;  // a control sequence begun and not yet ended, held back until it is
};

// Bytes 0x30-0x3F are a control sequence's parameters, 0x20-0x2F its intermediates.
bool csi_body(uint8_t b) { return b >= 0x20 && b <= 0x3F; }

// An SGR sequence (ESC [ params m) as the driver takes it: the parameters it knows, in order, the
// others noted. Nothing when none is left, as an empty ESC [ m would reset.
std::string ansi_sys_sgr(const std::string& sequence, RunResult& r) {
  std::string params = sequence.substr(2, sequence.size() - 3), kept;
  bool any = params.empty();
  for (size_t at = 0; at <= params.size();) {
    size_t end = params.find(';', at);
    if (end == std::string::npos) end = params.size();
    std::string p = params.substr(at, end - at);
    bool digits = p.find_first_not_of("0123456789") == std::string::npos && p.size() <= 3;
    int v = p.empty() ? 0 : digits ? std::atoi(p.c_str()) : -1;
    if (v == 0 || v == 1 || v == 5 || (v >= 30 && v <= 37) || (v >= 40 && v <= 47)) {
      if (!kept.empty()) kept += ';';
      kept += std::to_string(v);
      any = true;
    } else {
      r.foreign_sgr += p + " ";
    }
    at = end + 1;
  }
  return any ? "\x1b[" + kept + "m" : "";
}

// Hands the terminal's bytes to libvterm, through the CP437 glyphs and the driver's SGR when the
// input says so.
void to_terminal(VTerm* vt, const char* bytes, size_t n, TerminalInput& in, RunResult& r) {
  if (in.cp437 == nullptr && !in.ansi_sys) {
    vterm_input_write(vt, bytes, n);
    return;
  }
  std::string decoded;
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = static_cast<uint8_t>(bytes[i]);
    if (in.ansi_sys && (!in.csi.empty() || b == 0x1B)) {
      in.csi += static_cast<char>(b);
      if (in.csi.size() == 1) continue;
      if (in.csi.size() == 2 ? b == '[' : csi_body(b)) continue;
      // Ended: by its final byte, or by anything else (a sequence that is not SGR).
      if (in.csi[1] == '[' && b == 'm' && in.csi.size() > 2)
        decoded += ansi_sys_sgr(in.csi, r);
      else
        decoded += in.csi;
      in.csi.clear();
      continue;
    }
    if (b < 0x80 || in.cp437 == nullptr)
      decoded += bytes[i];
    else
      decoded += in.cp437->high[b - 0x80];
  }
  vterm_input_write(vt, decoded.data(), decoded.size());
}

// Reads what is there without blocking; true when something came.
bool drain(int master, VTerm* vt, RunResult& r, TerminalInput& in) {
  bool any = false;
  char buf[4096];
  for (;;) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) {
      r.output.append(buf, static_cast<size_t>(n));
      to_terminal(vt, buf, static_cast<size_t>(n), in, r);
      any = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return any;
  }
}

// Trusts r.rows and r.columns to be the emulator's own size, so they must be set before the call.
void copy_screen(VTerm* vt, RunResult& r) {
  VTermScreen* screen = vterm_obtain_screen(vt);
  for (int row = 0; row < r.rows; ++row) {
    for (int col = 0; col < r.columns; ++col) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, VTermPos{.row = row, .col = col}, &cell);
      Cell& out = r.cells[row][col];
      out.glyph.clear();
      if (cell.chars[0] == 0) out.glyph.push_back(' ');
      for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && cell.chars[k] != 0; ++k) put_utf8(out.glyph, cell.chars[k]);
      out.fg = palette_colour(cell.fg, true);
      out.bg = palette_colour(cell.bg, false);
      out.blink = cell.attrs.blink != 0;
      out.bold = cell.attrs.bold != 0;
    }
  }
  VTermState* state = vterm_obtain_state(vt);
  VTermPos cursor{};
  vterm_state_get_cursorpos(state, &cursor);
  VTermValue fg{}, bg{}, blink{}, bold{}, reverse{};
  // The pen is what the next character would be drawn with, which tells whether the program left
  // its colours behind; the cells cannot show that.
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &fg);
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &bg);
  vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &blink);
  vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &bold);
  vterm_state_get_penattr(state, VTERM_ATTR_REVERSE, &reverse);
  // Only the default colours count as reset: a pen explicitly set to colour 7 on 0 looks the same
  // but gives false. Attributes other than blink, bold and reverse are not examined.
  r.pen_reset = VTERM_COLOR_IS_DEFAULT_FG(&fg.color) && VTERM_COLOR_IS_DEFAULT_BG(&bg.color) &&
                !blink.boolean && !bold.boolean && !reverse.boolean;
  // libvterm counts from 0, the result from 1.
  r.cursor_row = cursor.row + 1;
  r.cursor_column = cursor.col + 1;
}

}  // namespace

// Returns the parameters of the last "ESC [ ... r" in out: "5;20" for ESC[5;20r, "" for a bare
// ESC[r, and "none" when there was none. A sequence with anything but digits and semicolons before
// the r is passed over.
std::string last_scroll_region(const std::string& out) {
  std::string last = "none";
  for (size_t i = out.find("\x1b["); i != std::string::npos; i = out.find("\x1b[", i + 1)) {
    size_t j = i + 2;
    while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';')) ++j;
    if (j < out.size() && out[j] == 'r') last = out.substr(i + 2, j - i - 2);
  }
  return last;
}

namespace {

void reset_result(RunResult& r) {
  r.failure.clear();
  r.exited = false;
  r.exit_code = -1;
  r.signal = 0;
  r.steps_taken = 0;
  r.output.clear();
  r.foreign_sgr.clear();
  r.rows = screen_rows;
  r.columns = screen_columns;
  for (auto& row : r.cells)
    for (auto& c : row) c = Cell{" ", 7, 0, false, false};
  r.cursor_row = r.cursor_column = 0;
  r.bells = 0;
  r.pen_reset = false;
  r.scroll_region_reset = false;
  r.elapsed_ms = 0;
  r.before = r.during = r.after = termios{};
  r.saw_during = false;
}

}  // namespace

// The first readable candidate wins, starting with the path given by the build; "" means that none
// was found.
std::string faketime_library() {
  const char* candidates[] = {
      RG_E2E_FAKETIME,
      "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
      "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
      "/usr/lib/faketime/libfaketime.so.1",
      "/usr/lib64/faketime/libfaketime.so.1",
  };
  for (const char* c : candidates)
    if (c[0] != '\0' && access(c, R_OK) == 0) return c;
  return "";
}

std::string missing_dependency() {
  if (faketime_library().empty())
    return "libfaketime.so.1 not found: install the Debian package faketime "
           "(tools/ensure-deps.sh installs it)";
  return "";
}

std::string program_path(const char* name) {
  const char* dir = std::getenv("RG_E2E_PROGRAMS");
  // RG_E2E_PROGRAMS redirects the tests to programs built elsewhere; set but empty, it counts as
  // unset.
  return std::string(dir && *dir ? dir : RG_E2E_BUILD_DIR) + "/" + name;
}

// Built from nothing, so that the tester's own locale, time zone or terminal type cannot change
// the outcome.
std::vector<std::string> child_environment(const std::string& fake_time) {
  std::vector<std::string> env = {"TERM=xterm-256color", "TZ=UTC", "PATH=/usr/bin:/bin", "LC_ALL=C",
                                  // A sanitizer build tolerates the preload. Its allocator must not
                                  // read the clock: that call would reach libfaketime before it is
                                  // set up and deadlock the child at start.
                                  "ASAN_OPTIONS=verify_asan_link_order=0:allocator_release_to_os_interval_ms=-1"};
  if (!fake_time.empty()) {
    env.push_back("LD_PRELOAD=" + faketime_library());
    env.push_back("FAKETIME=" + fake_time);
    // Keeps the monotonic clock real, so that only the time of day is faked and the program's
    // measured intervals still pass normally.
    env.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
  }
  return env;
}

std::vector<std::string> argument_list(const std::string& program, const std::vector<std::string>& args) {
  // The path comes first because the child passes argv[0] to execve as the file to run.
  std::vector<std::string> list = {program};
  list.insert(list.end(), args.begin(), args.end());
  return list;
}

std::vector<std::string> environment_list(const std::string& fake_time, const std::vector<std::string>& extra_env) {
  std::vector<std::string> list = child_environment(fake_time);
  for (const std::string& entry : extra_env) {
    // A child reads the first entry of a name: the extra one must replace the harness's own.
    std::string name = entry.substr(0, entry.find('=')) + "=";
    // The "=" belongs to the compared name, so an extra TZ entry removes "TZ=UTC" but would leave
    // a TZDIR entry alone. Of two extra entries with the same name, the later one stays.
    std::erase_if(list, [&](const std::string& e) { return e.starts_with(name); });
    list.push_back(entry);
  }
  return list;
}

// Returns "" on success, and the caller then has to close both descriptors; otherwise returns the
// reason.
std::string open_screen_pty(int& master, int& slave, int rows, int columns) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return std::string("openpty: ") + std::strerror(errno);
  // The harness keeps the slave open, so its settings can be read after the child is gone.
  fcntl(master, F_SETFD, FD_CLOEXEC);
  // login_tty duplicates the slave onto 0, 1 and 2 without this flag, so the program keeps its
  // terminal but not this extra descriptor.
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  ioctl(slave, TIOCSWINSZ, &ws);
  return "";
}

namespace {

// The run as a step's action sees it.
class TerminalRun final : public StepControl {
 public:
  TerminalRun(RunResult& r, int master, int slave, VTerm* vt, TerminalInput& in)
      : r_(r), master_(master), slave_(slave), vt_(vt), in_(in) {}
  pid_t program() const override { return program_; }
  int slave() const override { return slave_; }
  const termios& before() const override { return r_.before; }
  const std::string& output() const override { return r_.output; }
  bool wait_until(const std::function<bool()>& done, int timeout_ms) override {
    long long deadline = now_ms() + timeout_ms;
    for (;;) {
      drain(master_, vt_, r_, in_);
      if (done()) return true;
      if (now_ms() > deadline) return false;
      pollfd p = {.fd = master_, .events = POLLIN, .revents = 0};
      poll(&p, 1, 10);
    }
  }
  void feed_screen(const std::string& bytes) override { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  bool screen_holds(const std::string& text) override { return e2e::screen_holds(vt_, text); }
  void copy_screen_to(RunResult& into) override {
    into.rows = r_.rows;
    into.columns = r_.columns;
    copy_screen(vt_, into);
  }

  pid_t program_ = -1;

 private:
  RunResult& r_;
  int master_, slave_;
  VTerm* vt_;
  TerminalInput& in_;
};

// The child's side: the terminal as its controlling one, then the program; under job control,
// first a stand-in shell that runs the program in a foreground group of its own and ends as it does.
[[noreturn]] void start_child(const RunPlan& plan, int slave, char** argv, char** envp, int pid_pipe) {
  // Starts a new session with the slave as its controlling terminal and as descriptors 0, 1 and 2.
  if (login_tty(slave) != 0) _exit(126);
  if (plan.job_control) {
    signal(SIGTTOU, SIG_IGN);  // the shell hands the terminal over from the background
    pid_t program = fork();
    if (program < 0) _exit(126);
    if (program == 0) {
      // Parent and child both set the group and the foreground, so it does not matter which of
      // them runs first.
      setpgid(0, 0);
      tcsetpgrp(STDIN_FILENO, getpid());
      // An ignored signal stays ignored across exec, so the program would otherwise not start with
      // the default handling.
      signal(SIGTTOU, SIG_DFL);
    } else {
      setpgid(program, program);
      tcsetpgrp(STDIN_FILENO, program);
      ssize_t ignored = write(pid_pipe, &program, sizeof program);
      (void)ignored;
      int status = 0;
      // Without WUNTRACED the wait returns only for the program's end, so a step may stop and
      // continue the program while the shell stays.
      while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
      }
      if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
      // Dies by the same signal as the program, so the harness reads the same status as without
      // job control. The exit below is reached only if that signal did not end the shell.
      signal(WTERMSIG(status), SIG_DFL);
      kill(getpid(), WTERMSIG(status));
      _exit(126);
    }
  }
  if (plan.umask >= 0) umask(static_cast<mode_t>(plan.umask));
  if (chdir(plan.directory.c_str()) != 0) _exit(126);
  // Must follow login_tty, which would fill these descriptors again.
  for (int fd : plan.closed_fds) close(fd);
  execve(argv[0], argv, envp);
  _exit(127);
}

}  // namespace

void run_in_terminal(const RunPlan& plan, RunResult& r) {
  reset_result(r);
  if (!plan.fake_time.empty()) {
    std::string missing = missing_dependency();
    if (!missing.empty()) {
      r.failure = missing;
      return;
    }
  }
  if (access(plan.program.c_str(), X_OK) != 0) {
    r.failure = plan.program + " is not built";
    return;
  }
  if (plan.rows < 1 || plan.rows > max_window_rows || plan.columns < 1 || plan.columns > max_window_columns) {
    r.failure = "a window of " + std::to_string(plan.columns) + " x " + std::to_string(plan.rows) + " is too large";
    return;
  }
  r.rows = plan.rows;
  r.columns = plan.columns;
  Cp437Glyphs glyphs;
  if (plan.cp437_terminal) {
    r.failure = load_cp437_glyphs(glyphs);
    if (!r.failure.empty()) return;
  }
  TerminalInput in;
  in.cp437 = plan.cp437_terminal ? &glyphs : nullptr;
  in.ansi_sys = plan.ansi_sys_terminal;

  // Everything the child needs is made before the fork.
  ExecList envp(environment_list(plan.fake_time, plan.extra_env));
  ExecList argv(argument_list(plan.program, plan.args));

  int master = -1, slave = -1;
  r.failure = open_screen_pty(master, slave, plan.rows, plan.columns);
  if (!r.failure.empty()) return;
  tcgetattr(slave, &r.before);
  int pid_pipe[2] = {-1, -1};
  if (plan.job_control && pipe2(pid_pipe, O_CLOEXEC) != 0) {
    r.failure = std::string("pipe: ") + std::strerror(errno);
    close(master);
    close(slave);
    return;
  }

  pid_t pid = fork();
  if (pid < 0) {
    r.failure = std::string("fork: ") + std::strerror(errno);
    close(master);
    close(slave);
    return;
  }
  if (pid == 0) {
    close(master);
    start_child(plan, slave, argv.get(), envp.get(), pid_pipe[1]);
  }

  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  VTerm* vt = vterm_new(plan.rows, plan.columns);
  vterm_set_utf8(vt, 1);
  vterm_output_set_callback(vt, discard_output, nullptr);
  VTermScreen* screen = vterm_obtain_screen(vt);
  // Set by name on a zeroed struct: members a newer libvterm adds stay null.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks set{};
    set.bell = count_bell;
    return set;
  }();
  vterm_screen_set_callbacks(screen, &callbacks, &r);
  vterm_screen_reset(screen, 1);
  if (plan.ansi_sys_terminal) vterm_state_set_bold_highbright(vterm_obtain_state(vt), 1);
  vterm_input_write(vt, plan.earlier_screen.data(), plan.earlier_screen.size());
  TerminalRun run(r, master, slave, vt, in);
  run.program_ = pid;
  if (plan.job_control) {
    close(pid_pipe[1]);
    pid_t program = -1;
    if (read(pid_pipe[0], &program, sizeof program) == static_cast<ssize_t>(sizeof program)) run.program_ = program;
    close(pid_pipe[0]);
  }

  long long started_ms = now_ms();
  long long deadline = started_ms + plan.timeout_ms;
  int status = 0;
  bool ended = false;
  while (!ended) {
    if (now_ms() > deadline) {
      // The child leads its own session and process group; under job control the program leads another.
      kill(-run.program_, SIGKILL);
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      char msg[160];
      std::snprintf(msg, sizeof msg, "timed out after %d ms", plan.timeout_ms);
      r.failure = msg;
      if (r.steps_taken < static_cast<int>(plan.steps.size()))
        r.failure += " waiting for \"" + plan.steps[r.steps_taken].wait_for + "\"";
      break;
    }
    pollfd p = {.fd = master, .events = POLLIN, .revents = 0};
    poll(&p, 1, 20);
    drain(master, vt, r, in);
    while (r.steps_taken < static_cast<int>(plan.steps.size()) &&
           screen_holds(vt, plan.steps[r.steps_taken].wait_for)) {
      if (!r.saw_during) {
        tcgetattr(slave, &r.during);
        r.saw_during = true;
      }
      const KeyStep& step = plan.steps[r.steps_taken];
      if (!step.remove.empty() && unlink(step.remove.c_str()) != 0)
        r.failure = "could not remove " + step.remove + ": " + std::strerror(errno);
      if (step.action) {
        std::string failed = step.action(run);
        if (!failed.empty()) {
          // No point in going on: the run ends here, with the reason.
          r.failure = "step " + std::to_string(r.steps_taken + 1) + ": " + failed;
          kill(-run.program_, SIGKILL);
          kill(run.program_, SIGKILL);
        }
      }
      const std::string& keys = step.keys;
      if (write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
        r.failure = "could not send keys";
      }
      ++r.steps_taken;
    }
    pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid) ended = true;
    r.elapsed_ms = static_cast<long>(now_ms() - started_ms);
  }
  if (ended) {
    // Output written just before the end may still be on its way through the terminal.
    for (;;) {
      pollfd p = {.fd = master, .events = POLLIN, .revents = 0};
      if (poll(&p, 1, 60) <= 0) break;
      if (!drain(master, vt, r, in)) break;
    }
    if (r.failure.empty() && r.steps_taken < static_cast<int>(plan.steps.size()))
      r.failure = "the program ended before showing \"" + plan.steps[r.steps_taken].wait_for + "\"";
  }
  tcgetattr(slave, &r.after);
  r.exited = WIFEXITED(status);
  r.exit_code = r.exited ? WEXITSTATUS(status) : -1;
  r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  copy_screen(vt, r);
  std::string region = last_scroll_region(r.output);
  r.scroll_region_reset = region == "none" || region.empty();
  vterm_free(vt);
  close(master);
  close(slave);
}

std::string row_text(const RunResult& r, int row, bool trim) {
  std::string s;
  size_t keep = 0;
  for (int c = 0; c < r.columns; ++c) {
    s += r.cells[row - 1][c].glyph;
    // Remembers the length in bytes up to the last cell that is not blank: "ab" followed by blanks
    // gives 2. Written blanks and untouched cells are cut alike.
    if (r.cells[row - 1][c].glyph != " ") keep = s.size();
  }
  if (trim) s.resize(keep);
  return s;
}

std::string screen_dump(const RunResult& r) {
  std::string s;
  for (int row = 1; row <= r.rows; ++row) {
    char label[16];
    std::snprintf(label, sizeof label, "%2d|", row);
    s += label + row_text(r, row) + "\n";
  }
  return s;
}

// Takes the column before the row, unlike column_of. Both count from 1 and are not checked, so a 0
// returned by a failed search must not be passed on.
const Cell& cell_at(const RunResult& r, int column, int row) { return r.cells[row - 1][column - 1]; }

// The result is a screen column, not a byte offset: after one line-drawing character of three
// bytes, text in the next cell is at column 2. 0 means not found, and an empty text gives 1.
int column_of(const RunResult& r, int row, const std::string& text) {
  std::vector<std::string> want = glyphs_of(text);
  for (int start = 0; start + static_cast<int>(want.size()) <= r.columns; ++start) {
    size_t k = 0;
    while (k < want.size() && r.cells[row - 1][start + k].glyph == want[k]) ++k;
    if (k == want.size()) return start + 1;
  }
  return 0;
}

// The topmost row wins when the text appears more than once; 0 means that no row has it.
int row_of(const RunResult& r, const std::string& text) {
  for (int row = 1; row <= r.rows; ++row)
    if (column_of(r, row, text) != 0) return row;
  return 0;
}

// Compares member by member, since padding in the struct could differ between equal settings; the
// speeds go through their accessors.
bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// Prints the flag words in octal and spells out the four switches that tell raw from line-by-line
// input.
std::string describe_settings(const termios& t) {
  char s[200];
  std::snprintf(s, sizeof s, "iflag=%#o oflag=%#o cflag=%#o lflag=%#o (ICANON %s, ECHO %s, ISIG %s, OPOST %s)",
                t.c_iflag, t.c_oflag, t.c_cflag, t.c_lflag, (t.c_lflag & ICANON) ? "on" : "off",
                (t.c_lflag & ECHO) ? "on" : "off", (t.c_lflag & ISIG) ? "on" : "off",
                (t.c_oflag & OPOST) ? "on" : "off");
  return s;
}

}  // namespace e2e
