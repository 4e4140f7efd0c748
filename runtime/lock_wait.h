// The bounded waits, once for every host: for the lock between runs (lock_offset in
// file_ops.h), and for an open that another program makes busy (open_busy: an unshared hold on
// Windows, a lease being broken on POSIX). The
// table's entries try once; these try again until a deadline on the monotonic clock (clock.h).
// A deadline is a value, so several attempts can share one bound. A wait that goes on past
// wait_notice_after_ms says on the console what it waits for, until it ends (break_hook.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/open_account.h"

namespace runtime {

// How long a run waits for a lock another process holds before it gives up (access denied).
constexpr uint32_t lock_wait_ms = 5000;
// How often a held lock is tried again meanwhile.
constexpr uint32_t lock_poll_ms = 5;
// How long a wait goes on before it shows what it waits for: a hold that a program lets go at
// once shows nothing.
constexpr uint32_t wait_notice_after_ms = 500;

// The clock the waits measure by and sleep on: the host's monotonic clock (clock.h) unless a
// test puts a virtual one in place.
struct WaitClock {
  int64_t (*now_ms)();
  void (*sleep_ms)(uint32_t ms);
};
extern WaitClock wait_clock;
extern const WaitClock host_wait_clock;

// A moment on the monotonic clock after which a wait gives up.
struct Deadline {
  int64_t at_ms;
};

// The deadline ms milliseconds from now.
Deadline deadline_after(uint32_t ms);

// Takes the lock on an open handle, trying again every lock_poll_ms while another handle holds
// it, until the deadline; a deadline already past gets one try. Returns 0 (io_ok),
// io_access_denied when the lock is still held at the deadline, or the I/O code of a host error.
// Sets no pending code. The file is named, when the wait says what it waits for, by the path
// its handle was noted with (open_files.h).
int16_t lock_with_wait(int handle, Deadline by);
// The same with a bound of its own: lock_wait_ms from now.
int16_t lock_with_wait(int handle);

// Opens name in the held directory dir as open_in (held_walk.h) does, trying again every
// lock_poll_ms while it gives open_busy, until the deadline; a deadline already past gets one
// try. path is the file's host path, for the notice of a long wait; trail the links the walk to
// dir followed, which takes those the open meets (open_in). *waited (when given) says whether the
// first try found the file held by another program, so that it waited (or gave up at the
// deadline): what --check says of a lease or an unshared hold. Returns what the last try gave: a
// handle, -error, or open_busy when the file is still held at the deadline (the caller's access
// denied). Sets no pending code.
int open_with_wait(int dir, const char* name, const char* path, int mode, Deadline by, LinkTrail* trail = nullptr,
                   bool* waited = nullptr);

// The line a wait shows once it has gone on past wait_notice_after_ms, into out (UTF-8):
// "waiting for NAME, HELD (up to N s)", NAME the last component of path as it lies on disk, HELD
// held_words, N the seconds left until the deadline from the wait's start, rounded up. A line
// that would not fit out_size is cut at a whole character.
void wait_notice(const char* path, const char* held_words, int64_t left_ms, char* out, size_t out_size);

}  // namespace runtime
