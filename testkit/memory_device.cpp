/*
 * Plays the console from memory: keys come from a string, output goes to another, and time is the
 * number now_ms. use_memory_console comes first, since the callbacks reach the console through
 * current. Sleeps and timed reads move now_ms, from which the date and the tone lengths are worked
 * out, so they take no real time.
 */
#include "testkit/memory_device.h"

#include <ctime>

#include "runtime/lock_wait.h"
#include "testkit/portable.h"

namespace console {

static MemoryConsole* current = nullptr;

static void memory_write(const char* bytes, size_t n) {
  if (current->keep_output) current->output.append(bytes, n);
}

// One byte per read, so each poll counts as one, as break_at_poll says.
static int memory_read(uint8_t* bytes, int, int wait_ms) {
  MemoryConsole& m = *current;
  // The && counts only reads with wait_ms 0. The break returns byte 3 without taking a scripted
  // key, and -1 matches no poll, as polls starts at 0.
  if (wait_ms == 0 && m.polls++ == m.break_at_poll) {
    bytes[0] = 3;
    return 1;
  }
  if (m.key_pos < m.keys.size()) {
    bytes[0] = static_cast<uint8_t>(m.keys[m.key_pos++]);
    return 1;
  }
  // A timed read with no keys left uses up its whole wait at once; a negative wait goes on to the
  // signal or the end of input.
  if (wait_ms >= 0) {
    m.now_ms += static_cast<uint64_t>(wait_ms);
    return input_timeout;
  }
  if (m.signal_at_wait != 0) {
    signal_pending = m.signal_at_wait;
    m.signal_at_wait = 0;
    return input_interrupted;
  }
  return input_end;
}

static void memory_now(DateTime* out) {
  MemoryConsole& m = *current;
  std::tm start{};
  start.tm_year = m.start.year - 1900;
  start.tm_mon = m.start.month - 1;
  start.tm_mday = m.start.day;
  start.tm_hour = m.start.hour;
  start.tm_min = m.start.minute;
  start.tm_sec = m.start.second;
  // Start hundredths 50 and now_ms 700 make 1200 ms: one second is carried into t and 20
  // hundredths remain.
  uint64_t ms = m.now_ms + m.start.hundredths * 10ull;
  std::time_t t = runtime::utc_time_of(&start) + static_cast<std::time_t>(ms / 1000);
  std::tm now{};
  runtime::utc_parts_of(t, &now);
  date_time_of(now, static_cast<uint16_t>(ms % 1000 / 10), out);
}

static bool memory_sleep(uint32_t ms) {
  current->pauses_ms.push_back(ms);
  current->now_ms += ms;
  return true;
}

static void end_tone() {
  if (current->tones.empty() || current->tones.back().ended) return;
  current->tones.back().length_ms = current->now_ms - current->tones.back().start_ms;
  current->tones.back().ended = true;
}

static void memory_tone_on(uint16_t freq_hz) {
  end_tone();
  current->tones.push_back({freq_hz, current->now_ms, 0, false});
}

static void memory_tone_off() { end_tone(); }

static bool memory_no_colour() { return current->no_colour; }

static OutputEncoding memory_encoding() { return current->encoding; }

static int64_t memory_monotonic_ms() { return static_cast<int64_t>(current->now_ms); }

static void memory_wait_sleep(uint32_t ms) { current->now_ms += ms; }

static const Device memory_device = {
    {memory_write, memory_read, nullptr, memory_no_colour, memory_encoding},
    {memory_now, memory_sleep},
    {memory_tone_on, memory_tone_off},
};

void use_memory_console(MemoryConsole& m) {
  // Only the address is kept, so m must stay alive while the device is in use.
  current = &m;
  // Set in both cases, so a virtual clock from an earlier console does not stay behind.
  runtime::wait_clock = m.virtual_waits ? runtime::WaitClock{memory_monotonic_ms, memory_wait_sleep} : runtime::host_wait_clock;
  use_device(memory_device);
}

}  // namespace console
