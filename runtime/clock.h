// The host's monotonic clock and a plain sleep, the one clock every wait of both programs
// measures by (the lock's bound, the console's pauses and key timeouts). One file per platform:
// clock_posix.cpp, clock_windows.cpp.
#pragma once
#include <cstdint>

namespace runtime {

// Milliseconds since an arbitrary start; never goes back.
int64_t monotonic_ms();
// Sleeps about ms milliseconds; a signal may end it early.
void sleep_ms(uint32_t ms);

}  // namespace runtime
