/*
 * Turns text into visible pieces, one loop going by UTF-8 character and the other by single byte.
 * Each piece, a whole character or its escape, is copied only if the NUL still fits after it, so a
 * cut never splits one. The NUL is written unconditionally, hence out_size must be at least 1.
 */
#include "runtime/host_text.h"

#include "runtime/utf8.h"

#include <cstdint>
#include <cstring>

namespace runtime {

namespace {

// The escape of one byte, as GNU ls writes it: a letter where C has one, else three octal digits.
size_t escape_byte(uint8_t b, char* out) {
  static const char letters[] = "abtnvfr";  // 7 to 13
  out[0] = '\\';
  if (b >= 7 && b <= 13) {
    out[1] = letters[b - 7];
    return 2;
  }
  // Splits the byte into 2, 3 and 3 bits: 0x1b gives 0, 3, 3, so "\033".
  out[1] = static_cast<char>('0' + (b >> 6));
  out[2] = static_cast<char>('0' + ((b >> 3) & 7));
  out[3] = static_cast<char>('0' + (b & 7));
  return 4;
}

}  // namespace

size_t escape_host_text(const char* text, size_t n, char* out, size_t out_size) {
  const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
  size_t written = 0;
  size_t i = 0;
  while (i < n) {
    char piece[16];
    size_t piece_length = 0;
    size_t length = utf8_length(s + i, n - i);
    // C1 controls are encoded as C2 80 to C2 9F; C2 A0, the no-break space, already passes.
    bool control = length == 1 ? (s[i] < 0x20 || s[i] == 0x7f) : length == 2 && s[i] == 0xc2 && s[i + 1] < 0xa0;
    // A length of 0 marks a byte outside valid UTF-8; it is consumed alone so that the loop moves
    // on.
    if (length == 0) {
      piece_length = escape_byte(s[i], piece);
      length = 1;
    } else if (control) {
      for (size_t k = 0; k < length; ++k) piece_length += escape_byte(s[i + k], piece + piece_length);
    } else {
      std::memcpy(piece, s + i, length);
      piece_length = length;
    }
    if (written + piece_length + 1 > out_size) break;
    std::memcpy(out + written, piece, piece_length);
    written += piece_length;
    i += length;
  }
  out[written] = '\0';
  return written;
}

size_t escape_host_text(const char* text, char* out, size_t out_size) {
  return escape_host_text(text, std::strlen(text), out, out_size);
}

size_t escape_host_text_ascii(const char* text, char* out, size_t out_size) {
  size_t written = 0;
  for (const uint8_t* s = reinterpret_cast<const uint8_t*>(text); *s != 0; ++s) {
    char piece[4];
    size_t piece_length = 1;
    if (*s < 0x20 || *s >= 0x7f)
      piece_length = escape_byte(*s, piece);
    else
      piece[0] = static_cast<char>(*s);
    if (written + piece_length + 1 > out_size) break;
    std::memcpy(out + written, piece, piece_length);
    written += piece_length;
  }
  out[written] = '\0';
  return written;
}

}  // namespace runtime
