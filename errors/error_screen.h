// The error screen: the built-in panel with the program title and the error's values written in.
#pragma once
#include <cstdint>

#include "runtime/pstring.h"

namespace errors {

// Clears the screen, decodes the built-in image from the top-left cell, writes the title bar (the
// title's first 30 characters) on row 2 and the values in white next to their labels, and leaves
// the cursor at column 1 of row 21, with the text colour left white.
void draw_error_screen(const runtime::Str<60>& title, int16_t exit_code, const runtime::Str<15>& class_label,
                       const runtime::Str<31>& description, const runtime::Str<4>& segment_hex,
                       const runtime::Str<4>& offset_hex);

}  // namespace errors
