// Runs a built program in a pseudo-terminal of 80 x 25 and measures it from outside: wall time from
// fork to exit, its CPU time and peak memory from wait4, CPU spent while it waits for a key.
#pragma once
#include <string>
#include <vector>

namespace bench {

// Keys sent delay_ms after wait_for has appeared in the output (after the previous step's text).
struct KeyStep {
  std::string wait_for;  // bytes of the output
  int delay_ms;
  std::string keys;
  int settle_ms;         // CPU of the held-back wait is counted from here after the text (< delay_ms)
};

struct ProgramRun {
  std::string program;
  std::string directory;
  std::vector<KeyStep> steps;
  // Traces the child to read its own high-water resident memory as it exits: wait4's ru_maxrss
  // also counts the forked harness image it replaced.
  bool read_peak_memory;
  int timeout_ms;
  std::string argument = "";  // one command-line argument, or none when empty
  // Standard error to a pipe of its own (ProgramResult::errors), so that output holds only what
  // the console sends the terminal, as the in-process capture does; else both share the terminal.
  bool errors_apart = false;
};

struct StepResult {
  long output_bytes;  // output read when the keys went
  double wait_cpu_ms; // the child's CPU from settle_ms after the text to the keys (schedstat)
  double wait_ms;     // length of that window
};

struct ProgramResult {
  std::string failure;  // "" when the run went as planned
  int exit_status;      // -1 when it did not exit normally
  double wall_ms;       // fork to exit
  double cpu_ms;        // user + system, from wait4
  long maxrss_kib;      // wait4's ru_maxrss
  long peak_rss_kib;    // VmHWM at the exit, -1 when not read
  std::string output;
  std::string errors;   // standard error, with errors_apart
  std::vector<StepResult> steps;
};

// Runs it with TERM=xterm-256color and TZ=UTC in run.directory; never longer than run.timeout_ms.
void run_in_pty(const ProgramRun& run, ProgramResult& r);

}  // namespace bench
