// Pictures of the real screens: the 80 x 25 text buffer as a CP437 ANSI file (.ans), the BBS
// world's own picture format, for the screenshots in the README. Test harness only.
#pragma once
#include <cstdint>
#include <string>

namespace testing_support {

// The 4000 cell bytes (character, then attribute) as ANSI art. It starts with "ESC[0m"; each
// change of attribute is one full SGR sequence ("ESC[0;1;5;3f;4bm", bold for a bright foreground,
// 5 for blink); characters are the cells' CP437 bytes, except that 0, 7, 8, 9, 10, 13, 26 and 27,
// which a viewer would act on, are written as blanks. Blanks on black at the end of a row are left
// out; a shorter row ends with CR LF, a full row by wrapping, as on the PC screen. Row 25 keeps
// at least one cell and has no line end, so a viewer shows all 25 rows and never scrolls. A SAUCE
// record follows: title (35 bytes at most), date as CCYYMMDD, 80 x 25, 9-pixel letters, IBM VGA.
std::string ansi_from_cells(const uint8_t* cells, const char* title, const char* date);

// Writes the current text buffer as ansi_from_cells to path. Returns 0, or the errno of the failure.
int save_ansi_screenshot(const char* path, const char* title, const char* date);

}  // namespace testing_support
