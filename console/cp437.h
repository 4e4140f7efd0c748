// Code page 437: each byte's glyph as UTF-8.
#pragma once
#include <cstdint>

namespace console {

// The Unicode code point shown for each byte, 0x00 as a blank.
extern const uint16_t cp437_unicode[256];
// Writes the UTF-8 form of byte's glyph to out (room for 3). Returns its length.
int cp437_utf8(uint8_t byte, char* out);

}  // namespace console
