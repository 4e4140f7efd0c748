/*
 * Carries a failure out of a step as a value, which end_on_failure later turns into a run-time
 * error.
 */
#include "runtime/step.h"

#include "runtime/io_codes.h"

namespace runtime {

bool note_io_at(StepFailure& failed, uint16_t segment, uint16_t offset) {
  int16_t code = io_result();
  // failed is not touched on success, so its code must start at 0.
  if (code == 0) return true;
  return note_failure_at(failed, code, segment, offset);
}

bool note_failure_at(StepFailure& failed, int16_t code, uint16_t segment, uint16_t offset) {
  failed = {code, segment, offset};
  return false;
}

void end_on_failure(const StepFailure& failed) {
  if (failed.code != 0) run_error(failed.code, failed.segment, failed.offset);
}

}  // namespace runtime
