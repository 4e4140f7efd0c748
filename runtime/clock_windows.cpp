// The clock on Windows: the performance counter, since GetTickCount64 moves in steps of up to
// 16 ms, which would end a pause or a wait that much early.
#include <windows.h>

#include "runtime/clock.h"

namespace runtime {

int64_t monotonic_ms() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return static_cast<int64_t>(count.QuadPart / (frequency.QuadPart / 1000));
}

void sleep_ms(uint32_t ms) { Sleep(ms); }

}  // namespace runtime
