// The yardstick for terminal traffic: the fewest bytes that could bring a terminal from one screen
// to another, computed from the text buffers alone and independent of the console's renderer.
//
// Counted: the UTF-8 of each glyph that must change, one shortest SGR per change of attribute,
// one shortest cursor move per jump, and, when it is shorter than overwriting, one erase of the
// whole screen. Held to the same safety rules as a real renderer on unknown terminals: colours are
// always named (the terminal's default colours are not taken for light grey on black), a line feed
// is used only towards column 1, and after a glyph in column 80 the cursor is unknown.
#pragma once
#include <cstdint>

namespace bench {

// A screen as the console keeps it: 25 rows of 80 cells (character byte, attribute byte), a cursor.
struct Frame {
  const uint8_t* cells;
  int column, row;  // from 1
};

struct IdealBytes {
  long glyphs;   // UTF-8 of the cells painted
  long colours;  // SGR sequences
  long moves;    // cursor moves, writing over cells already right where that is shorter
  long clear;    // the erase of the whole screen, 0 when painting over is shorter
  long total;
};

// The ideal encoding that brings a terminal showing before to after, the cursor left at after's
// cursor. before == nullptr: the terminal's content, cursor and colours are unknown, so the
// screen is erased first. With before given, its cursor is known and its colours are not.
IdealBytes ideal_encoding(const Frame* before, const Frame& after);

}  // namespace bench
