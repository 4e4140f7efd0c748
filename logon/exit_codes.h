// The exit codes of a Torvane run, as a table: tools/exit_codes.cpp prints it for the check that
// the README and the manual page list the same codes.
#pragma once
#include <cstdint>

#include "runtime/command_line.h"
#include "runtime/io_codes.h"

namespace logon {

constexpr int16_t exit_done = 0;      // the first answer N, or both answers Y and every file written
constexpr int16_t exit_declined = 1;  // the second answer N, or torvane.cfg no ordinary file

// Every code a run can end with but those a host error becomes: its own, the console's 255 for a
// break, a signal or the end of input, a refused argument, and the I/O codes that only its own
// operations give.
inline constexpr int16_t own_exit_codes[] = {
    exit_done, exit_declined, 255,
    runtime::exit_refused_argument,   // a "--" argument, or an option spelt otherwise
    runtime::io_read_past_eof,        // a short renegade.dat, an empty history.dat
    runtime::io_not_open_for_output,  // ERROR.LOG could not be opened
};

// Codes a host error can become that no run meets: every handle is one the run opened itself, in
// the mode its operations need.
inline constexpr int16_t host_codes_never_met[] = {runtime::io_bad_handle};

}  // namespace logon
