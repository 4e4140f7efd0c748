// The run end: every way a run finishes goes through here, once.
#pragma once
#include <cstdint>

namespace runtime {

struct Termination {
  int16_t exit_code;
  uint16_t error_segment;  // both words zero unless the run ended by a run-time error
  uint16_t error_offset;
};

// The state handed to the termination hook; the hook may clear the error address.
extern Termination termination;

using Hook = void (*)();

// Puts a new termination hook in place. Returns the one it replaces (nullptr for none).
Hook exchange_hook(Hook hook);

// Runs body as a whole run: returns the process exit status (low eight bits of the exit code)
// after the hook and the standard message. The frames between here and any halt must hold
// nothing with a destructor, since the run end jumps out of them.
int run_program(void (*body)());

// Ends the run with an exit code, from any depth.
[[noreturn]] void halt(int16_t exit_code);

// Ends the run as a run-time error at an address (segment, offset).
[[noreturn]] void run_error(int16_t code, uint16_t segment, uint16_t offset);

// Where the standard run-time error message goes; tests capture it.
extern void (*standard_output)(const char* bytes, int n);

// Called just before the run end prints anything or jumps out; the console uses it to flush.
// message_follows: the standard run-time error message comes next.
extern void (*before_run_end)(bool message_follows);

// An address for the operation at this source file and line, stable from build to build.
constexpr uint16_t source_segment(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  uint32_t h = 2166136261u;
  for (const char* p = base; *p; ++p) h = (h ^ static_cast<uint8_t>(*p)) * 16777619u;
  uint16_t s = static_cast<uint16_t>(h ^ (h >> 16));
  return s == 0 ? 1 : s;
}

// Ends the run as a run-time error when an I/O code is pending. Put right after each file
// operation, naming the operation and its file as string literals on the line of the site, as
// RG_STEP_IO does (runtime/step.h).
void check_io_at(uint16_t segment, uint16_t offset);
#define RG_CHECK_IO(operation, file) \
  (static_cast<void>(operation file), ::runtime::check_io_at(::runtime::source_segment(__FILE__), __LINE__))

}  // namespace runtime
