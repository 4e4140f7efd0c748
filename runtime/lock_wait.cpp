#include "runtime/lock_wait.h"

#include <cstdio>

#include "runtime/break_hook.h"
#include "runtime/clock.h"
#include "runtime/dos_name.h"
#include "runtime/dos_name_host.h"
#include "runtime/file_ops.h"
#include "runtime/held_walk.h"
#include "runtime/host_words.h"
#include "runtime/io_codes.h"
#include "runtime/open_files.h"

namespace runtime {

const WaitClock host_wait_clock = {monotonic_ms, sleep_ms};
WaitClock wait_clock = host_wait_clock;

Deadline deadline_after(uint32_t ms) { return {wait_clock.now_ms() + ms}; }

void wait_notice(const char* path, const char* held_words, int64_t left_ms, char* out, size_t out_size) {
  if (out_size == 0) return;
  // The name as the directory holds it: on a host whose names have no case the path may spell
  // it as asked.
  char shown[host_path_max];
  if (!host_display_path(path, shown, sizeof shown)) shown[0] = '\0';
  const char* name = shown;
  for (const char* p = shown; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  if (*name == '\0') name = "a file";
  long long seconds = left_ms <= 0 ? 1 : (left_ms + 999) / 1000;
  int n = std::snprintf(out, out_size, "waiting for %s, %s (up to %lld s)", name, held_words, seconds);
  if (n < 0) {
    out[0] = '\0';
    return;
  }
  if (static_cast<size_t>(n) < out_size) return;
  // Cut: never inside a character.
  size_t end = out_size - 1;
  size_t lead = end;
  while (lead > 0 && (static_cast<unsigned char>(out[lead - 1]) & 0xC0) == 0x80) --lead;
  if (lead > 0) {
    unsigned char b = static_cast<unsigned char>(out[lead - 1]);
    size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (end - (lead - 1) < length) end = lead - 1;
  }
  out[end] = '\0';
}

namespace {

// One wait's account: when it began, and whether it has shown what it waits for.
struct Wait {
  const char* path;
  const char* held_words;
  Deadline by;
  int64_t began_ms;
  bool shown;
};

Wait begin_wait(const char* path, const char* held_words, Deadline by) {
  return {path, held_words, by, wait_clock.now_ms(), false};
}

// Between two tries: the console takes a break key or a signal that came meanwhile, and a wait
// that has gone on a while says what it waits for.
void wait_a_poll(Wait& w) {
  if (!w.shown && file_wait_notice != nullptr && wait_clock.now_ms() - w.began_ms >= wait_notice_after_ms) {
    char line[host_path_max + 96];
    wait_notice(w.path, w.held_words, w.by.at_ms - w.began_ms, line, sizeof line);
    w.shown = true;
    file_wait_notice(line);
  }
  if (during_file_wait != nullptr) during_file_wait();
  wait_clock.sleep_ms(lock_poll_ms);
}

// The wait is over, whichever way: what it showed goes.
void end_wait(const Wait& w) {
  if (w.shown && file_wait_notice != nullptr) file_wait_notice(nullptr);
}

constexpr char held_lock_words[] = "held by another program";

}  // namespace

int16_t lock_with_wait(int handle, Deadline by) {
  Wait w = begin_wait(open_file_path(handle), held_lock_words, by);
  for (;;) {
    int r = file_ops.try_lock(handle);
    int16_t code = r == 0 ? int16_t{io_ok} : r < 0 ? host_error_code(-r, HostOp::lock) : int16_t{io_access_denied};
    if (r <= 0 || wait_clock.now_ms() >= by.at_ms) {
      end_wait(w);
      return code;
    }
    wait_a_poll(w);
  }
}

int16_t lock_with_wait(int handle) { return lock_with_wait(handle, deadline_after(lock_wait_ms)); }

int open_with_wait(int dir, const char* name, const char* path, int mode, Deadline by, LinkTrail* trail,
                   bool* waited) {
  if (waited != nullptr) *waited = false;
  // Each try starts from the links the walk to dir followed: a try's own are not counted twice.
  LinkTrail before{};
  if (trail != nullptr) before = *trail;
  Wait w = begin_wait(path, busy_open_words, by);
  for (;;) {
    if (trail != nullptr) *trail = before;
    int r = open_in(dir, name, mode, trail);
    if (r == open_busy && waited != nullptr) *waited = true;
    if (r != open_busy || wait_clock.now_ms() >= by.at_ms) {
      end_wait(w);
      return r;
    }
    wait_a_poll(w);
  }
}

}  // namespace runtime
