// A line for a terminal of a known width, folded at spaces so that a word never breaks across
// rows: how the failure line and a stop's line reach a sysop who reads them in a console.
#pragma once
#include <cstddef>

#include "console/output_encoding.h"

namespace console {

// The indentation of each row after a folded line's first.
constexpr int fold_indent = 2;

// Copies one line (bytes, ending in "\n") to out, folded for a terminal of that many columns:
// at the spaces where the next word would reach the last column, each such space made a line
// end and the indentation. The last column stays free, so no console wraps a row on its own
// before its line end; a word too long for a row stands alone on it. encoding: how the bytes
// carry their characters (UTF-8: a character a column). A terminal too narrow to fold in gets
// the line as it is. Returns the length, or 0 when out (room bytes) cannot hold it.
size_t fold_line(const char* bytes, size_t n, int columns, OutputEncoding encoding, char* out, size_t room);

}  // namespace console
