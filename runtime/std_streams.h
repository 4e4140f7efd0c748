// The standard streams, one file per platform (std_streams_posix.cpp, std_streams_windows.cpp).
#pragma once

namespace runtime {

// Opens each closed standard stream (input, output, error) on the null device, so that no file
// or pipe the run opens later takes its place: a closed input then reads as the end of input,
// and output to a closed stream goes nowhere. Call first in main, before anything opens a
// descriptor. A stream that is open stays as it is; without a null device it stays closed.
void open_closed_standard_streams();

}  // namespace runtime
