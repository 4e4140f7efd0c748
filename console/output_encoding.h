// What a terminal takes for the screen's code page 437 glyphs: UTF-8, or the CP437 bytes
// themselves (a PC-ANSI terminal, the BBS world's own); and which SGR parameters it takes for the
// colours. Both are chosen once, at start: the encoding from TERM and the locale's character set,
// the colours from TERM alone. Everything above the last step of the output (the screen model,
// the attributes, the keys) is the same for all.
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

// The SGR parameters a terminal is sent for the colours.
enum ColourDialect : uint8_t {
  // ECMA-48's with the aixterm bright colours: 90-97 for a bright foreground, 25 for blink off.
  colours_ecma = 0,
  // The MS-DOS console driver's, which PC-ANSI terminals follow: 0, 1 (a bright foreground), 5
  // (blink), 30-37 and 40-47 and nothing else, so turning bright or blink off resets with 0.
  colours_ansi_sys = 1,
};

// The colours for a terminal of type term (TERM; nullptr or "" when unset): the driver's for a
// PC-ANSI terminal, ECMA-48's otherwise. A CP437 locale alone says what the glyphs are, not what
// the terminal does with SGR, so it leaves the colours as they are.
ColourDialect colour_dialect_for(const char* term);

}  // namespace console
