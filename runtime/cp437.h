// Code page 437, the PC's character set: the screen's glyphs and the bytes of DOS names. The
// console draws with it; the DOS-name resolver reads the data path's bytes above 0x7F by it.
#pragma once
#include <cstdint>

namespace runtime {

// The Unicode code point shown for each byte, 0x00 as a blank.
extern const uint16_t cp437_unicode[256];
// Writes the UTF-8 form of byte's glyph to out (room for 3). Returns its length.
int cp437_utf8(uint8_t byte, char* out);

}  // namespace runtime
