// What a terminal takes for the screen's code page 437 glyphs: UTF-8, or the CP437 bytes
// themselves (a PC-ANSI terminal, the BBS world's own). The choice is made once, at start, from
// TERM and the locale's character set; everything above the last step of the output (the screen
// model, the colours, the keys) is the same for both.
#pragma once
#include <cstdint>

namespace console {

enum OutputEncoding : uint8_t { encoding_utf8 = 0, encoding_cp437 = 1 };

// The encoding for a terminal of type term (TERM; nullptr or "" when unset) under a locale whose
// character set is codeset (nl_langinfo(CODESET); nullptr when unknown): CP437 when term names a
// PC-ANSI terminal or codeset is IBM437 or CP437, UTF-8 otherwise.
OutputEncoding encoding_for(const char* term, const char* codeset);

// Writes what a terminal in encoding e is sent for a cell holding byte (room for 3 in out).
// Returns the count. In CP437 a byte that such a terminal takes as a control (below 0x20, and
// 0x7F) is sent as a CP437 look-alike of its glyph, so a cell never moves the cursor or starts a
// sequence.
int encode_glyph(OutputEncoding e, uint8_t byte, char* out);

}  // namespace console
