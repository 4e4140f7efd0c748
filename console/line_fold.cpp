/*
 * Walks the line once, word by word: each word's columns decide whether a space or a line end with
 * indentation precedes it, and output stops with 0 once room runs out.
 */
#include "console/line_fold.h"

#include <cstring>

namespace console {

namespace {

// Below this a terminal shows hardly a word a row: the line goes as it is.
constexpr int narrowest_fold = 20;

// Counts the bytes that do not continue a UTF-8 character, so a two-byte é is one column.
size_t columns_of(const char* bytes, size_t n, OutputEncoding encoding) {
  if (encoding != encoding_utf8) return n;
  size_t count = 0;
  for (size_t i = 0; i < n; ++i)
    if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) ++count;
  return count;
}

}  // namespace

size_t fold_line(const char* bytes, size_t n, int columns, OutputEncoding encoding, char* out, size_t room) {
  size_t end = n > 0 && bytes[n - 1] == '\n' ? n - 1 : n;
  if (columns < narrowest_fold) {
    if (n > room) return 0;
    std::memcpy(out, bytes, n);
    return n;
  }
  const size_t row_limit = static_cast<size_t>(columns - 1);
  size_t length = 0;
  size_t row_used = 0;  // columns on the current row, its indentation included
  bool row_empty = true;
  auto put = [&](const char* text, size_t count) {
    // length never exceeds room, so this subtraction cannot wrap.
    if (count > room - length) return false;
    std::memcpy(out + length, text, count);
    length += count;
    return true;
  };
  for (size_t from = 0; from < end;) {
    size_t word_end = from;
    while (word_end < end && bytes[word_end] != ' ') ++word_end;
    size_t width = columns_of(bytes + from, word_end - from, encoding);
    // With 20 columns the limit is 19: after 13, a word of 5 fits (13 + 1 + 5), one of 6 folds. An
    // empty row never folds, so an overlong word adds no blank rows.
    if (!row_empty && row_used + 1 + width > row_limit) {
      if (!put("\n", 1)) return 0;
      for (int i = 0; i < fold_indent; ++i)
        if (!put(" ", 1)) return 0;
      row_used = fold_indent;
      row_empty = true;
    }
    if (!row_empty) {
      if (!put(" ", 1)) return 0;
      ++row_used;
    }
    if (!put(bytes + from, word_end - from)) return 0;
    row_used += width;
    row_empty = false;
    // Skips one space only: a second makes an empty word, which keeps double spaces within a row.
    from = word_end < end ? word_end + 1 : word_end;
  }
  if (end < n && !put("\n", 1)) return 0;
  return length;
}

}  // namespace console
