#include "runtime/lock_wait.h"

#include "runtime/break_hook.h"
#include "runtime/clock.h"
#include "runtime/file_ops.h"
#include "runtime/held_walk.h"
#include "runtime/io_codes.h"

namespace runtime {

// Between two tries: the console takes a break key or a signal that came meanwhile.
static void wait_a_poll() {
  if (during_file_wait != nullptr) during_file_wait();
  sleep_ms(lock_poll_ms);
}

Deadline deadline_after(uint32_t ms) { return {monotonic_ms() + ms}; }

int16_t lock_with_wait(int handle, Deadline by) {
  for (;;) {
    int r = file_ops.try_lock(handle);
    if (r == 0) return io_ok;
    if (r < 0) return host_error_code(-r, HostOp::lock);
    if (monotonic_ms() >= by.at_ms) return io_access_denied;
    wait_a_poll();
  }
}

int16_t lock_with_wait(int handle) { return lock_with_wait(handle, deadline_after(lock_wait_ms)); }

static bool open_waited = false;

int open_with_wait(int dir, const char* name, int mode, Deadline by) {
  open_waited = false;
  for (;;) {
    int r = open_in(dir, name, mode);
    if (r == open_busy) open_waited = true;
    if (r != open_busy || monotonic_ms() >= by.at_ms) return r;
    wait_a_poll();
  }
}

bool last_open_waited() { return open_waited; }

void forget_open_wait() { open_waited = false; }

}  // namespace runtime
