/*
 * Collects the digits lowest first, then appends them in reverse after any sign.
 */
#include "runtime/pstring.h"

namespace runtime {

void concat_decimal(Text& s, long value) {
  char digits[24];
  int n = 0;
  // Negating as unsigned also holds for the lowest long, which has no positive counterpart.
  unsigned long magnitude = value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) concat(s, "-", 1);
  while (n > 0) concat(s, &digits[--n], 1);
}

}  // namespace runtime
