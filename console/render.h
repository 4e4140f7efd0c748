// Turns the screen model into terminal bytes: ANSI sequences, with the colours in ECMA-48's SGR
// parameters or the MS-DOS driver's, and CP437 glyphs, as UTF-8 or as the CP437 bytes themselves.
#pragma once
#include <cstddef>
#include <cstdint>

#include "console/output_encoding.h"
#include "console/screen.h"

namespace console {

// What the terminal is known to show.
struct Shadow {
  uint8_t cells[screen_bytes];
  bool painted;         // false until the first paint: the terminal holds the user's own text
  int column, row;      // terminal cursor, 0 when unknown (after a write into column 80)
  int attribute;        // terminal SGR state as a DOS attribute, -1 when unknown
  bool no_colour;       // draw without colour (NO_COLOR); kept by shadow_reset
  OutputEncoding encoding;  // what the glyphs go out as; kept by shadow_reset
  ColourDialect colours;    // the SGR parameters the colours go out in; kept by shadow_reset
};

using Emit = void (*)(const char* bytes, size_t n);

// Forgets the terminal: nothing painted, everything unknown.
void shadow_reset(Shadow& sh);
// Emits what brings the terminal from sh to s and updates sh. Consumes s.scrolls and s.bells.
// Does nothing while nothing changed and nothing was ever painted.
void render(Screen& s, Shadow& sh, Emit emit);
// Emits what leaves the terminal sane after a run: scroll region and attributes reset, the
// cursor at the buffer's cursor, and with own_line a line end when that is not column 1, so the
// next program's output starts a line. Nothing when nothing was ever painted.
void render_finish(const Screen& s, Shadow& sh, Emit emit, bool own_line);

}  // namespace console
