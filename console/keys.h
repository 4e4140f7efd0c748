// Terminal key sequences to PC keys: a character, or 0 then a scan code.
#pragma once
#include <cstdint>

namespace console {

// Room a Terminal::read is always given: the bytes of the longest key a host translates.
constexpr int input_room_min = 16;

// All the input the console holds between two calls, in one place: the bytes read ahead of the
// keys (typed ahead, or read past a key's end while deciding where it ends) and the scan code
// owed after a 0. keys_reset empties it, so a run that ended halfway through a key leaves
// nothing for the next run in the process.
struct KeyInput {
  uint8_t ahead[64];   // bytes from the terminal no key has taken yet, oldest first
  int ahead_count;
  bool scan_owed;      // read_key gave 0: scan comes next
  uint8_t scan;
};

void keys_reset(KeyInput& in);

// Reads up to room bytes (room >= input_room_min) into bytes, waiting up to wait_ms (-1: no
// limit). Returns the count (1 or more), input_timeout, input_end or input_interrupted.
using ReadInput = int (*)(uint8_t* bytes, int room, int wait_ms);

// Appends n bytes read from the terminal to in.ahead; what does not fit is dropped.
void keys_append(KeyInput& in, const uint8_t* bytes, int n);

// Appends what read gives, waiting up to wait_ms, to in.ahead. Returns read's result; with a
// full queue, the bytes read are dropped past its end.
int keys_fill(KeyInput& in, ReadInput read, int wait_ms);

// True when a Ctrl-C (byte 3) waits among the bytes read ahead.
bool keys_break_waiting(const KeyInput& in);

// Reads one key, from in.ahead first, then through read. Gives *ch, and *scan when *ch is 0.
// A lone ESC (nothing follows within a short wait) gives 27. Returns 0, or input_end /
// input_interrupted from read.
int decode_key(KeyInput& in, ReadInput read, uint8_t* ch, uint8_t* scan);

}  // namespace console
