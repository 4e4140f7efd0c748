// An in-memory console device for tests, benchmarks and fuzzers: scripted keys, a virtual clock,
// a record of tones.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/device.h"

namespace console {

struct ToneRecord {
  uint16_t freq_hz;
  uint64_t start_ms;   // virtual time
  uint64_t length_ms;
  bool ended;
};

struct MemoryConsole {
  std::string keys;           // bytes still to be read; at their end input ends
  size_t key_pos = 0;
  DateTime start{};           // virtual clock at time 0
  uint64_t now_ms = 0;        // virtual time, advanced by pauses
  std::vector<uint64_t> pauses_ms;
  std::vector<ToneRecord> tones;
  std::string output;         // everything rendered, when keep_output is set
  bool keep_output = false;
  long break_at_poll = -1;    // the n-th non-waiting input poll (from 0) finds a Ctrl-C
  long polls = 0;
  int signal_at_wait = 0;     // a signal delivered when a read would wait with no keys left
  bool no_colour = false;     // what the terminal's no_colour answers
  OutputEncoding encoding = encoding_utf8;  // what the terminal's encoding answers
  bool virtual_waits = false; // the waits for held files measure by now_ms and sleep on it too;
                              // else they take the host's clock
};

// Puts m in place as the console device (and resets the console like use_device).
void use_memory_console(MemoryConsole& m);

}  // namespace console
