/*
 * Runs a program as a child process without a terminal and records its output and how it ended.
 * The Process constructor sets up the descriptors and forks; poll() then gathers output and reaps
 * the child, and finish() repeats poll() until the end or the deadline. A run that cannot be
 * started is marked as ended with a reason in its result, so the same calls work on it without
 * waiting. run_together() holds its children on a shared gate pipe and restarts their clocks once
 * the gate opens.
 */
#include "tests/e2e/process_runs.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>

#include "tests/e2e/pty_harness.h"

namespace e2e {

long long monotonic_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The condition is tested before the clock, so done() runs at least once even with a timeout of 0.
bool wait_for(const std::function<bool()>& done, int timeout_ms) {
  long long deadline = monotonic_ms() + timeout_ms;
  for (;;) {
    if (done()) return true;
    if (monotonic_ms() > deadline) return false;
    ::poll(nullptr, 0, 1);
  }
}

char process_state(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return 0;
  char buf[512] = {0};
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = 0;
  // The command name in parentheses may hold blanks: the state follows its last ')'.
  const char* close = std::strrchr(buf, ')');
  // For "12 (a b) S 1" this gives 'S'; text that does not have this shape gives 0.
  return close != nullptr && close[1] == ' ' ? close[2] : 0;
}

namespace {

// Whether a user other than the owner may run path: "x" for others on it and on every directory
// above it.
bool others_may_run(const std::string& path) {
  // Walks upwards by cutting the last component: /a/b/p is checked as /a/b/p, /a/b and /a. The
  // root directory itself is not checked.
  std::string at = path;
  for (;;) {
    struct stat st;
    if (stat(at.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
    size_t slash = at.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return true;
    at.erase(slash);
  }
}

// Empty until the first copy is needed; remove_copies is registered at the moment it is set.
std::string copies_dir;

void remove_copies() {
  if (copies_dir.empty()) return;
  std::string command = "rm -rf '" + copies_dir + "'";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", copies_dir.c_str());
}

}  // namespace

std::string program_for_anyone(const std::string& program) {
  static std::map<std::string, std::string> copies;
  if (others_may_run(program)) return program;
  auto found = copies.find(program);
  if (found != copies.end()) return found->second;
  if (copies_dir.empty()) {
    char dir[] = "/tmp/rg-e2e-programs-XXXXXX";
    // mkdtemp creates the directory with mode 0700, so it must be opened up before another user
    // can enter it. On failure the caller gets the original path back.
    if (mkdtemp(dir) == nullptr || chmod(dir, 0755) != 0) return program;
    copies_dir = dir;
    std::atexit(remove_copies);
  }
  std::string copy = copies_dir + program.substr(program.find_last_of('/'));
  {
    // The inner scope closes both streams before the copy is used: Linux refuses to exec a file
    // that is still open for writing.
    std::ifstream from(program, std::ios::binary);
    std::ofstream to(copy, std::ios::binary);
    to << from.rdbuf();
    if (!from || !to) return program;
  }
  if (chmod(copy.c_str(), 0755) != 0) return program;
  copies[program] = copy;
  return copy;
}

ProcessPlan process_plan(const char* program, const std::string& dir, const std::string& input,
                         const char* fake_time) {
  ProcessPlan p;
  p.program = program_path(program);
  p.directory = dir;
  p.input = input;
  p.fake_time = fake_time;
  return p;
}

// Each failure before the fork sets ended_ and leaves pid_ at -1, so poll() returns true at once
// and nothing is killed or waited for.
Process::Process(const ProcessPlan& plan, const int* gate) : timeout_ms_(plan.timeout_ms) {
  if (access(plan.program.c_str(), X_OK) != 0) {
    result_.failure = plan.program + " is not built";
    ended_ = true;
    return;
  }
  const std::string program = plan.run_as_uid >= 0 ? program_for_anyone(plan.program) : plan.program;
  // Everything the child needs is made before the fork.
  ExecList envp(environment_list(plan.fake_time, plan.extra_env));
  ExecList argv(argument_list(program, plan.args));

  // The answers fit in the pipe, so they are all there before the child starts.
  int in[2], out[2] = {-1, -1};
  // The ends close on exec, but the copies that dup2 makes on 0, 1 and 2 stay open. When output is
  // not kept, out stays -1, which later code takes as "no pipe".
  if (pipe2(in, O_CLOEXEC) != 0 || (plan.keep_output && pipe2(out, O_CLOEXEC) != 0)) {
    result_.failure = std::string("pipe: ") + std::strerror(errno);
    ended_ = true;
    return;
  }
  if (!plan.input.empty() &&
      write(in[1], plan.input.data(), plan.input.size()) != static_cast<ssize_t>(plan.input.size()))
    result_.failure = "could not write the input";
  // Closed before the fork, so that no copy of the write end survives and the child reads the end
  // of input after the last byte.
  close(in[1]);
  if (!plan.input_file.empty()) {
    close(in[0]);
    in[0] = open(plan.input_file.c_str(), O_RDONLY | O_CLOEXEC);
  }
  int null_fd = plan.keep_output ? -1 : open("/dev/null", O_WRONLY | O_CLOEXEC);

  pid_ = fork();
  if (pid_ == 0) {
    if (gate != nullptr) {
      // The child inherits this write end too; while it held it, its own read below would never
      // see the end of input.
      close(gate[1]);  // the end comes when the test closes its own copy
      char b;
      while (read(gate[0], &b, 1) < 0 && errno == EINTR) {
      }
    }
    int sink = plan.keep_output ? out[1] : null_fd;
    dup2(in[0], 0);
    dup2(sink, 1);
    dup2(sink, 2);
    setsid();  // no controlling terminal: the run cannot reach the test's
    if (plan.umask >= 0) umask(static_cast<mode_t>(plan.umask));
    // Groups go first: once setuid has dropped root, the process may no longer change them.
    if (plan.run_as_uid >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(plan.run_as_gid)) != 0 ||
                                 setuid(static_cast<uid_t>(plan.run_as_uid)) != 0))
      _exit(125);
    if (chdir(plan.directory.c_str()) != 0) _exit(126);
    // Comes after the dup2 calls, which would open these descriptors again.
    for (int fd : plan.closed_fds) close(fd);
    execve(argv.get()[0], argv.get(), envp.get());
    // The codes 125, 126 and 127 tell a failed change of user, chdir and exec apart. _exit skips
    // the atexit handlers inherited from the test, among them remove_copies, which would delete
    // the copies the parent still uses.
    _exit(127);
  }
  close(in[0]);
  if (null_fd >= 0) close(null_fd);
  if (out[1] >= 0) close(out[1]);
  out_ = out[0];
  if (pid_ < 0) {
    result_.failure = std::string("fork: ") + std::strerror(errno);
    ended_ = true;
    return;
  }
  // poll() reads until nothing is left; on a blocking pipe it would hang there and not get to
  // waitpid.
  if (out_ >= 0) fcntl(out_, F_SETFL, fcntl(out_, F_GETFL) | O_NONBLOCK);
  released();
}

Process::~Process() {
  // The test on pid_ matters: kill with -1 would signal every process the test may signal.
  if (!ended_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
}

void Process::released() { started_ms_ = monotonic_ms(); }

bool Process::poll() {
  // Read even after the end, so that a further call still collects output written between the
  // previous read and the reaping.
  if (out_ >= 0) {
    char buf[8192];
    for (;;) {
      ssize_t n = read(out_, buf, sizeof buf);
      if (n > 0) {
        result_.output.append(buf, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;
    }
  }
  if (ended_) return true;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
  ended_ = true;
  result_.elapsed_ms = static_cast<long>(monotonic_ms() - started_ms_);
  result_.exited = WIFEXITED(status);
  result_.exit_code = result_.exited ? WEXITSTATUS(status) : -1;
  result_.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return true;
}

bool Process::past_deadline() const { return monotonic_ms() - started_ms_ > timeout_ms_; }

const ProcessResult& Process::finish() {
  while (!poll()) {
    if (past_deadline()) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
      // Already reaped here, so the poll() after the loop drains the pipe but does not wait again;
      // exited stays false and exit_code -1.
      ended_ = true;
      char msg[80];
      std::snprintf(msg, sizeof msg, "timed out after %d ms", timeout_ms_);
      result_.failure = msg;
      result_.signal = SIGKILL;
      break;
    }
    // Without an output pipe the count is 0 and the call is just a pause of 5 ms.
    pollfd p = {.fd = out_, .events = POLLIN, .revents = 0};
    ::poll(&p, out_ >= 0 ? 1 : 0, 5);
  }
  poll();  // the last output
  return result_;
}

ProcessResult run_process(const ProcessPlan& plan) {
  Process p(plan);
  return p.finish();
}

std::vector<ProcessResult> run_together(const std::vector<ProcessPlan>& plans) {
  int gate[2];
  std::vector<ProcessResult> results(plans.size());
  if (pipe2(gate, O_CLOEXEC) != 0) {
    for (auto& r : results) r.failure = "pipe";
    return results;
  }
  std::vector<std::unique_ptr<Process>> runs;
  for (const auto& plan : plans) runs.push_back(std::make_unique<Process>(plan, gate));
  // Every child is forked and waits on the gate: closing it lets them all go at once.
  close(gate[1]);
  close(gate[0]);
  // Starts the clocks again, so the time spent waiting at the gate does not count.
  for (auto& r : runs) r->released();
  // Drains every pipe as it goes, so no run waits on a full one; a run past its deadline is killed.
  for (;;) {
    std::vector<pollfd> fds;
    for (auto& r : runs) {
      if (r->poll()) continue;
      if (r->past_deadline()) {
        r->finish();
        continue;
      }
      // A run without kept output adds -1, which the system call ignores, but its entry keeps fds
      // from being empty while it runs.
      fds.push_back({.fd = r->output_fd(), .events = POLLIN, .revents = 0});
    }
    if (fds.empty()) break;
    ::poll(fds.data(), fds.size(), 5);
  }
  for (size_t i = 0; i < runs.size(); ++i) results[i] = runs[i]->result();
  return results;
}

}  // namespace e2e
