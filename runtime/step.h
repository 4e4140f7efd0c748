// The steps a run is made of, which --check runs too. A step does not end the run where it fails:
// it notes the first failed operation, its code and its own address, and returns, so that the run
// ends there as a run-time error and the check words what the step met.
#pragma once
#include <cstdint>

#include "runtime/run_end.h"

namespace runtime {

// Where a step stopped: the I/O code of its failed operation and that operation's address.
struct StepFailure {
  int16_t code;  // 0 while every operation went through
  uint16_t segment, offset;
};

// Takes the pending I/O code into failed at the address given. Returns true when none was pending.
bool note_io_at(StepFailure& failed, uint16_t segment, uint16_t offset);
// Notes a failure of code at the address given. Returns false.
bool note_failure_at(StepFailure& failed, int16_t code, uint16_t segment, uint16_t offset);
// Ends the run as the run-time error a step noted, if it noted one.
void end_on_failure(const StepFailure& failed);

// Each site names its operation and the file it works on, as string literals on the line of the
// site: the build gathers them, by file and line, into the table that tells what an address in
// ERROR.LOG is (error_sites.h), so that the table cannot drift when a line moves.
// Put right after each file operation of a step: returns false from it when the operation failed.
#define RG_STEP_IO(failed, operation, file)                                                  \
  do {                                                                                       \
    static_cast<void>(operation file);                                                       \
    if (!::runtime::note_io_at((failed), ::runtime::source_segment(__FILE__), __LINE__)) \
      return false;                                                                          \
  } while (0)
// Returns false from a step, noting code at this address.
#define RG_STEP_FAIL(failed, code, operation, file)                                                           \
  return static_cast<void>(operation file),                                                                   \
         ::runtime::note_failure_at((failed), (code), ::runtime::source_segment(__FILE__), __LINE__)

}  // namespace runtime
