// The exit codes of a Kelpward run, as a table: tools/exit_codes.cpp prints it for the check that
// the README and the manual page list the same codes.
#pragma once
#include <cstdint>

#include "runtime/command_line.h"
#include "runtime/io_codes.h"

namespace initializer {

constexpr int16_t exit_done = 0;  // laston.dat created

// Every code a run can end with but those a host error becomes: its own, the console's 255
// for a break, a signal or the end of input, 1 for an option's text that was not written, and 87
// for an argument that is none of its options.
inline constexpr int16_t own_exit_codes[] = {exit_done, runtime::exit_unwritten, 255, runtime::exit_refused_argument};

// Codes a host error can become that no run meets: every handle is one the run opened itself, in
// the mode its operations need.
inline constexpr int16_t host_codes_never_met[] = {runtime::io_bad_handle};

}  // namespace initializer
