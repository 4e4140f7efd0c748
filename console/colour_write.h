// The colour-code writer: "|nn" sets a colour (00-31), "|Bn" a background (0-7); the rest is text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/pstring.h"

namespace console {

// Writes text through write_text, applying each code where it stands. The attribute stays as
// the last code left it; the cursor ends behind the last character written.
void colour_write(const void* text, size_t n);
inline void colour_write(std::string_view t) { colour_write(t.data(), t.size()); }
// colour_write, then a line end.
void colour_write_line(const void* text, size_t n);
inline void colour_write_line(std::string_view t) { colour_write_line(t.data(), t.size()); }

// The value of a decimal number text (an optional sign, then digits), or 0 when it is not one.
int32_t text_to_number(std::string_view text);

}  // namespace console
