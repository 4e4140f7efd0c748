// torvane --check: what a run answered Y, Y would meet here, said in plain lines, with nothing
// written, created, cut or touched.
#pragma once
#include <cstdint>

#include "errors/diagnosis/check_report.h"

namespace logon {

// Reads what a run reads, in the order it meets it, and prints one line per finding, then the
// verdict. Returns the exit code a run answered Y, Y would end with (0 when it would succeed),
// or 1 when the lines could not be written. Draws no screen and leaves the terminal as it is.
int run_check();

}  // namespace logon
