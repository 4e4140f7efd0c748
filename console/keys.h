// Terminal key sequences to PC keys: a character, or 0 then a scan code.
#pragma once
#include <cstdint>

namespace console {

// Reads one key through next_byte (a Terminal::read_byte). Gives *ch, and *scan when *ch is 0.
// A lone ESC (nothing follows within a short wait) gives 27. Returns 0, or input_end /
// input_interrupted from next_byte.
int decode_key(int (*next_byte)(int wait_ms), uint8_t* ch, uint8_t* scan);

}  // namespace console
