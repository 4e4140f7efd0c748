// The Windows console painter, which the console device's paint is. Windows only.
#pragma once
#include <windows.h>

#include <cstdint>

#include "console/screen.h"

namespace console {

// The console cell for a text-buffer cell: the CP437 glyph as Unicode, the attribute byte as the
// console's (blink as the bright background); with no_colour light grey on black, blink kept.
CHAR_INFO console_cell(uint8_t ch, uint8_t attribute, bool no_colour);

// Paints on out (INVALID_HANDLE_VALUE: nowhere) from now on, afresh: the next paint blanks the
// visible window first. cursor: how the user had the cursor, made visible at that first paint;
// nullptr leaves the cursor as it is.
void paint_on(HANDLE out, const CONSOLE_CURSOR_INFO* cursor);
// The console lost what it showed (a resize): the next paint starts afresh.
void paint_all_next();
// True when something was painted since paint_on or paint_all_next.
bool painter_painted();

// Shows s and its cursor, and consumes s.scrolls and s.bells. no_colour: the user's answer, as
// the console holds it.
void paint_console(Screen& s, bool no_colour);

}  // namespace console
