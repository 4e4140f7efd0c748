/*
 * Starts a program on a pseudo-terminal of its own and plays scripted keys to it, while one
 * polling loop gathers its output, samples its CPU time and watches for its exit. Steps run
 * strictly in order: a step's text must turn up past the previous match, then its delay must pass
 * before its keys are written. The loop ends when the child has been reaped, by itself or killed
 * at the deadline. After that the leftover output is read and the times, memory and exit status
 * are filled in.
 */
#include "bench/program_runs.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace bench {

namespace {

double now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Nanoseconds the process has run on a CPU so far, or -1.
long long cpu_ns(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/schedstat", static_cast<int>(pid));
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return -1;
  long long ns = -1;
  if (std::fscanf(f, "%lld", &ns) != 1) ns = -1;
  std::fclose(f);
  return ns;
}

// The process's high-water resident memory in KiB, or -1.
long peak_resident_kib(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  std::fclose(f);
  return kib;
}

// Reads what the terminal (or the pipe of standard error) has for us. Returns false once it is
// closed (the child is gone).
bool drain(int fd, std::string& output) {
  // The descriptor must be non-blocking: the loop reads until EAGAIN, and on a blocking one the
  // read after the last byte would hang the harness.
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    return false;  // EIO: the last slave side closed
  }
}

void write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

void run_in_pty(const ProgramRun& run, ProgramResult& r) {
  r = {};
  r.exit_status = -1;
  r.peak_rss_kib = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  int errors[2] = {-1, -1};
  // Close-on-exec drops both original ends when the program starts. The copy dup2 makes does not
  // inherit the flag, so standard error survives the exec.
  if (run.errors_apart && pipe2(errors, O_CLOEXEC) != 0) {
    r.failure = "no pipe for standard error";
    return;
  }
  double start = now_ms();
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) {
    r.failure = "forkpty failed";
    if (run.errors_apart) {
      close(errors[0]);
      close(errors[1]);
    }
    return;
  }
  if (pid == 0) {
    // This must follow forkpty, which has just pointed standard error at the terminal. Failures
    // leave through _exit, so the child neither flushes stdio buffers copied from the harness nor
    // runs its exit handlers.
    if (run.errors_apart && dup2(errors[1], STDERR_FILENO) < 0) _exit(126);
    if (chdir(run.directory.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    setenv("TZ", "UTC", 1);
    if (run.read_peak_memory) ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    if (run.argument.empty())
      execl(run.program.c_str(), run.program.c_str(), static_cast<char*>(nullptr));
    else
      execl(run.program.c_str(), run.program.c_str(), run.argument.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (run.errors_apart) {
    // While the parent held a write end of its own, the pipe would never report end of file.
    close(errors[1]);
    fcntl(errors[0], F_SETFL, fcntl(errors[0], F_GETFL) | O_NONBLOCK);
  }
  bool traced = run.read_peak_memory;
  if (traced) {
    int status = 0;
    // The stop at the exec; from here on the child also stops just before it exits.
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
      r.failure = "the traced child did not stop at its start";
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      close(master);
      return;
    }
    // Options can be set only while the child is stopped, hence before the first continue.
    // EXITKILL takes the child down if the harness dies first.
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
  }
  // A pidfd turns readable when the process exits, which wakes the poll at once. If the call
  // fails, poll skips the negative descriptor and the 1 ms limit below takes over.
  int exit_fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

  size_t step = 0, search_from = 0;
  double armed_at = -1, settled_at = -1;
  long long settled_ns = -1;
  bool master_open = true;
  double deadline = start + run.timeout_ms;
  rusage usage{};
  int status = 0;
  double end = 0;
  for (;;) {
    double t = now_ms();
    if (step < run.steps.size()) {
      const KeyStep& k = run.steps[step];
      if (armed_at < 0) {
        // search_from moves only on a match, so a text split between two reads is still found. A
        // match at 100 of 5 bytes makes the next search start at 105, so the same prompt awaited
        // twice must appear twice.
        size_t at = r.output.find(k.wait_for, search_from);
        if (at != std::string::npos) {
          armed_at = t;
          search_from = at + k.wait_for.size();
        }
      }
      // First CPU sample, taken once the program has had time to finish drawing. If it cannot be
      // read, settled_ns stays -1 and the next pass tries again.
      if (armed_at >= 0 && settled_ns < 0 && t >= armed_at + k.settle_ms) {
        settled_ns = cpu_ns(pid);
        settled_at = t;
      }
      if (armed_at >= 0 && t >= armed_at + k.delay_ms) {
        long long now_ns = cpu_ns(pid);
        // wait_cpu_ms stays -1 unless both samples could be read.
        StepResult s{static_cast<long>(r.output.size()), -1, t - settled_at};
        if (settled_ns >= 0 && now_ns >= 0) s.wait_cpu_ms = static_cast<double>(now_ns - settled_ns) / 1e6;
        r.steps.push_back(s);
        write_all(master, k.keys);
        ++step;
        armed_at = settled_at = -1;
        settled_ns = -1;
        // Back to the top without polling, because the next step's text may already be in the
        // output.
        continue;
      }
    }
    double next = deadline;
    if (armed_at >= 0) {
      const KeyStep& k = run.steps[step];
      if (settled_ns < 0 && armed_at + k.settle_ms < next) next = armed_at + k.settle_ms;
      if (armed_at + k.delay_ms < next) next = armed_at + k.delay_ms;
    }
    // Rounded up so that poll does not return just short of the event and spin: 2.4 ms left gives
    // 2 + 1 = 3.
    int timeout = next <= t ? 0 : static_cast<int>(next - t) + 1;
    // A ptrace stop does not make the pidfd readable, so a traced child is looked at about every
    // millisecond, or it would sit stopped until the next event.
    if (traced || exit_fd < 0) timeout = timeout > 1 ? 1 : timeout;
    pollfd fds[3] = {{.fd = master_open ? master : -1, .events = POLLIN, .revents = 0},
                     {.fd = exit_fd, .events = POLLIN, .revents = 0},
                     {.fd = errors[0], .events = POLLIN, .revents = 0}};
    poll(fds, 3, timeout);
    if (master_open && fds[0].revents != 0) master_open = drain(master, r.output);
    if (errors[0] >= 0 && fds[2].revents != 0 && !drain(errors[0], r.errors)) {
      close(errors[0]);  // closed by the child: no more polls that answer at once
      errors[0] = -1;
    }

    pid_t got = wait4(pid, &status, WNOHANG | __WALL, &usage);
    if (got == pid && WIFSTOPPED(status)) {
      // Traced: the stop before the exit shows the memory at its peak; pass other signals on.
      int signal = WSTOPSIG(status);
      // An event stop carries its event number above the signal: SIGTRAP is 5 and
      // PTRACE_EVENT_EXIT is 6, giving 0x0605. The memory must be read here, as the address space
      // is gone once the exit completes.
      if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
        r.peak_rss_kib = peak_resident_kib(pid);
        signal = 0;
      }
      ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
      continue;
    }
    if (got == pid) {
      end = now_ms();
      break;
    }
    // Tested after the wait, so a child already reaped in this pass is not reported as timed out.
    if (now_ms() > deadline) {
      kill(pid, SIGKILL);
      wait4(pid, &status, __WALL, &usage);
      r.failure = "timed out after " + std::to_string(run.timeout_ms) + " ms";
      end = now_ms();
      break;
    }
  }
  // What is still in the terminal after the exit.
  while (master_open) {
    // Gives up after 200 ms of silence, since a descendant that keeps the terminal open would hold
    // back the EIO that ends drain.
    pollfd p{.fd = master, .events = POLLIN, .revents = 0};
    if (poll(&p, 1, 200) <= 0) break;
    master_open = drain(master, r.output);
  }
  close(master);
  if (errors[0] >= 0) {
    drain(errors[0], r.errors);  // the child is gone: all it wrote is in the pipe
    close(errors[0]);
  }
  if (exit_fd >= 0) close(exit_fd);

  r.wall_ms = end - start;
  r.cpu_ms = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  r.maxrss_kib = usage.ru_maxrss;
  if (WIFEXITED(status)) r.exit_status = WEXITSTATUS(status);
  // A timeout recorded earlier is kept; this covers a program that ended by itself before its
  // script was through.
  if (r.failure.empty() && step < run.steps.size())
    r.failure = "never saw \"" + run.steps[step].wait_for + "\"";
}

}  // namespace bench
