// The step of Kelpward's run that its --check runs too, over a table that writes nothing
// (errors/diagnosis/judging_ops.h); it notes the failed operation with its code and its own
// address in initializer_run.cpp, as Torvane's do.
#pragma once
#include <cstdint>
#include <type_traits>

#include "logon/records.h"
#include "runtime/record_file.h"
#include "runtime/step.h"

namespace initializer {

struct RunState {
  uint16_t hour, minute, day_of_week;
  logon::LastCallerRecord record;
  runtime::RecordFile laston;
};
static_assert(std::is_trivially_destructible_v<RunState>);

// Opens laston.dat in the current directory for the fresh record: made, or the one there (in
// any case) cut to nothing under its lock, which is held until the close.
bool open_laston(RunState& s, runtime::StepFailure& failed);

}  // namespace initializer
