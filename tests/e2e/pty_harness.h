// Runs a built program in a pseudo-terminal (80 x 25 unless a plan asks for another window), feeds
// it keys when texts appear, and reads everything it writes into a terminal emulator (libvterm) so
// tests see what a user sees, over the whole window.
#pragma once
#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <vector>

namespace e2e {

constexpr int screen_rows = 25;
constexpr int screen_columns = 80;
// The largest window a run may ask for.
constexpr int max_window_rows = 50;
constexpr int max_window_columns = 160;

struct RunResult;

// What a step's action may do while the run waits at its text.
class StepControl {
 public:
  virtual pid_t program() const = 0;         // the program's process
  virtual int slave() const = 0;             // the terminal's slave end, for its settings
  virtual const termios& before() const = 0; // the settings before the start
  virtual const std::string& output() const = 0;
  // Reads the program's output into the emulator until done() holds; false at the timeout.
  virtual bool wait_until(const std::function<bool()>& done, int timeout_ms) = 0;
  // Bytes for the emulated screen, as if another program wrote them (a shell, say).
  virtual void feed_screen(const std::string& bytes) = 0;
  virtual bool screen_holds(const std::string& text) = 0;
  // The emulated screen as it is now: into's cells and cursor.
  virtual void copy_screen_to(RunResult& into) = 0;

 protected:
  ~StepControl() = default;
};

// Keys sent once the text is on the emulated screen (and every earlier step has been taken).
struct KeyStep {
  std::string wait_for;  // UTF-8, as the terminal shows it
  std::string keys;      // bytes written to the terminal
  std::string remove{};  // a file removed just before the keys go, "" for none
  // Run before the keys go (after the removal); a text other than "" fails the run with it and
  // ends the program.
  std::function<std::string(StepControl&)> action{};
};

struct RunPlan {
  std::string program;        // path of the executable
  std::string directory;      // its current directory
  std::string fake_time;      // libfaketime's FAKETIME, e.g. "@2026-12-20 00:07:00"; "" for the real clock
  std::vector<KeyStep> steps;
  int timeout_ms = 10000;     // the child is killed after this and the run fails
  std::vector<std::string> args{};       // after the program's name
  std::vector<std::string> extra_env{};  // "NAME=value", added to child_environment's
  int umask = -1;                        // the child's umask; -1 keeps the test's
  // The program runs in a process group of its own, in the foreground, under a stand-in for a
  // shell that leads the session: stop signals then stop it, as under a shell's job control
  // (a session leader's own group is orphaned, and the kernel drops SIGTSTP sent to it).
  bool job_control = false;
  int rows = screen_rows, columns = screen_columns;  // the terminal's window, up to the maximum
  // What the terminal shows before the start, as a shell's earlier output would have left it.
  std::string earlier_screen{};
  std::vector<int> closed_fds{};  // descriptors of the terminal (0, 1, 2) the program starts without
  // The terminal reads what it gets as code page 437, as a PC-ANSI terminal does: each byte above
  // 0x7F is the glyph glibc's IBM437 conversion gives it; controls and sequences as ever. The
  // program learns of it only from TERM or the locale (extra_env).
  bool cp437_terminal = false;
  // The terminal takes SGR as the MS-DOS console driver (ANSI.SYS) does, as PC-ANSI terminals do:
  // 0, 1 (the foreground's bright half, which libvterm shows as bold), 5, 30-37 and 40-47; any
  // other parameter does nothing, and RunResult::foreign_sgr lists it.
  bool ansi_sys_terminal = false;
};

// One emulated cell, colours mapped back to the PC text palette.
struct Cell {
  std::string glyph;  // UTF-8 of the character, " " for an empty cell
  int fg;             // 0-15; -1 for a colour outside the 16-colour palette
  int bg;             // 0-7 (8-15 would mean a bright background); -1 as for fg
  bool blink;
  bool bold;
};

struct RunResult {
  std::string failure;  // "" when the run went as planned; else why the harness gave up
  bool exited;          // ended by exit(), not by a signal
  int exit_code;        // its exit status when exited
  int signal;           // the signal that ended it otherwise
  int steps_taken;      // key steps sent
  std::string output;   // every byte the program wrote to the terminal
  std::string foreign_sgr;  // with RunPlan::ansi_sys_terminal: the parameters it ignored, each with a blank after
  int rows, columns;    // the window
  Cell cells[max_window_rows][max_window_columns];  // the window's, [row][column] from 0
  int cursor_row, cursor_column;  // from 1, after the run
  int bells;                      // BEL characters the terminal received
  bool pen_reset;                 // the terminal's pen is back at its defaults: no colour, no blink
  bool scroll_region_reset;       // no scroll region set, or the last one set was cleared
  long elapsed_ms;                // from the start to the end of the program
  termios before;                 // the terminal's settings before the start
  termios during;                 // at the first key step, while the program waits for keys
  bool saw_during;
  termios after;                  // after the end
};

// Runs plan.program under a pseudo-terminal with TERM=xterm-256color and TZ=UTC, and with
// libfaketime preloaded when plan.fake_time is set. Never waits longer than plan.timeout_ms.
// Fills r; r.failure names what went wrong (a missing package included).
void run_in_terminal(const RunPlan& plan, RunResult& r);
// The environment of a tool run by the harness; with a fake time, libfaketime sets its clock.
std::vector<std::string> child_environment(const std::string& fake_time);

// An argument or environment list for execve, made before a fork: the strings and the
// null-ended pointers into them.
class ExecList {
 public:
  explicit ExecList(std::vector<std::string> items) : items_(std::move(items)) {
    for (auto& i : items_) pointers_.push_back(i.data());
    pointers_.push_back(nullptr);
  }
  ExecList(const ExecList&) = delete;
  ExecList& operator=(const ExecList&) = delete;
  char** get() { return pointers_.data(); }

 private:
  std::vector<std::string> items_;
  std::vector<char*> pointers_;
};

// The program's name followed by args, and child_environment followed by extra_env (an extra
// entry replaces the harness's own of its name: LC_ALL, say).
std::vector<std::string> argument_list(const std::string& program, const std::vector<std::string>& args);
std::vector<std::string> environment_list(const std::string& fake_time, const std::vector<std::string>& extra_env);
// Opens a pseudo-terminal pair of that window, both ends close-on-exec; "" or what failed.
std::string open_screen_pty(int& master, int& slave, int rows = screen_rows, int columns = screen_columns);

// The path of libfaketime.so.1, or "" when it is not installed.
std::string faketime_library();
// "" when the e2e tests can run, else a message naming the missing package and the script.
std::string missing_dependency();

// Row r (from 1) as UTF-8 text of the window's glyphs; trailing blanks cut when trim is set.
std::string row_text(const RunResult& r, int row, bool trim = true);
// The whole window, one line per row, for failure messages.
std::string screen_dump(const RunResult& r);
// The cell at column c, row r (both from 1, within the window).
const Cell& cell_at(const RunResult& r, int column, int row);
// The column (from 1) where text starts on the row, or 0.
int column_of(const RunResult& r, int row, const std::string& text);
// The first row (from 1) that holds text, or 0.
int row_of(const RunResult& r, const std::string& text);

// The parameters of the last DECSTBM (CSI top;bottom r) in out; "none" when there is none.
std::string last_scroll_region(const std::string& out);

// The settings that matter for a sane terminal: flags, control characters and speeds.
bool same_settings(const termios& a, const termios& b);
std::string describe_settings(const termios& t);

// A program of the build: RG_E2E_BUILD_DIR/name, or RG_E2E_PROGRAMS/name when that variable is
// set (to run the suite against another build, a sanitizer build for one).
std::string program_path(const char* name);

}  // namespace e2e
