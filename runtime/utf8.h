// UTF-8, strictly: the one rule for which bytes are a character, for every place that asks.
#pragma once
#include <cstddef>
#include <cstdint>

namespace runtime {

// The length of the valid UTF-8 character at s (1 to 4) within its n bytes (n >= 1), or 0 when
// the bytes there are none: a stray continuation byte, an overlong form, an encoded surrogate
// (U+D800 to U+DFFF), past U+10FFFF, or cut short.
size_t utf8_length(const uint8_t* s, size_t n);

}  // namespace runtime
