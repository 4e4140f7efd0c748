// The clock on POSIX: CLOCK_MONOTONIC, which no change of the date moves.
#include <ctime>

#include "runtime/clock.h"

namespace runtime {

int64_t monotonic_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void sleep_ms(uint32_t ms) {
  timespec step = {.tv_sec = static_cast<time_t>(ms / 1000),
                   .tv_nsec = static_cast<long>(ms % 1000) * 1000000L};
  nanosleep(&step, nullptr);
}

}  // namespace runtime
