// Runs the built programs as plain processes, without a terminal: answers on a pipe, output into
// a pipe, a chosen umask and environment, and a deadline after which the run is killed and fails.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace e2e {

struct ProcessPlan {
  std::string program;                 // path of the executable
  std::vector<std::string> args;       // after the program's name
  std::string directory;               // its current directory
  std::string input;                   // standard input: these bytes, then the end of input
  std::string input_file;              // else, when not "", standard input from this file
  std::string fake_time;               // as RunPlan::fake_time
  std::vector<std::string> extra_env;  // "NAME=value", added to the harness's environment
  int umask = -1;                      // the child's umask; -1 keeps the test's
  bool keep_output = true;             // standard output and error into a pipe, else /dev/null
  int timeout_ms = 15000;              // the run is killed after this and fails
  std::vector<int> closed_fds{};       // standard descriptors (0, 1, 2) the program starts without
  int run_as_uid = -1;                 // when >= 0 (a test run as root): the child drops to this user
  int run_as_gid = -1;                 // and group, with no supplementary groups, before it execs
};

struct ProcessResult {
  std::string failure;  // "" when the run ended by itself before its deadline
  bool exited = false;  // ended by exit(), not by a signal
  int exit_code = -1;   // its exit status when exited
  int signal = 0;       // the signal that ended it otherwise
  std::string output;   // standard output and error, when kept
  long elapsed_ms = 0;  // from the release of the run to its end
};

// The path another user can run program by. A build under a directory only its owner may enter
// (a clone in /root) cannot be run by nobody, so a copy is made once per test process in a new
// directory under /tmp that anyone may enter, and removed when the process ends; a program that
// others can already reach is used where it lies.
std::string program_for_anyone(const std::string& program);

// A plan for program (a name of the build) in dir, with these answers, at the faked time.
ProcessPlan process_plan(const char* program, const std::string& dir, const std::string& input = "",
                         const char* fake_time = "");

// A started run, for tests that act while it goes on.
class Process {
 public:
  // Forks and execs at once.
  explicit Process(const ProcessPlan& plan) : Process(plan, nullptr) {}
  // Forks now; the child waits until the gate pipe (read end, write end) reports the end of
  // input before it execs, so several runs can be released at the same moment. nullptr: no gate.
  Process(const ProcessPlan& plan, const int* gate);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  // Reads what output is there; true once the process has ended (it is then reaped).
  bool poll();
  // Waits for the end, killing the process at its deadline; fills and returns the result.
  const ProcessResult& finish();
  const ProcessResult& result() const { return result_; }
  // Starts the clock of elapsed_ms and of the deadline (at the release of a gate).
  void released();
  bool past_deadline() const;
  int output_fd() const { return out_; }

 private:
  ProcessResult result_;
  pid_t pid_ = -1;
  int out_ = -1;
  bool ended_ = false;
  long long started_ms_ = 0;
  int timeout_ms_ = 0;
};

// Runs one plan to its end.
ProcessResult run_process(const ProcessPlan& plan);
// Starts every plan before any of them runs, releases them together and waits for all.
std::vector<ProcessResult> run_together(const std::vector<ProcessPlan>& plans);

// Checks done() every millisecond until it holds (true) or timeout_ms have passed (false).
bool wait_for(const std::function<bool()>& done, int timeout_ms);

// The state letter of /proc/PID/stat ('R', 'S', 'T' for stopped, ...), or 0 when it is gone.
char process_state(pid_t pid);
long long monotonic_ms();

}  // namespace e2e
