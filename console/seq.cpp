/*
 * Stores a byte only while q.n is 0 to 23, so callers must set q.n first.
 */
#include "console/seq.h"

#include <cstdio>
#include <cstdlib>

namespace console {

void seq_add(Seq& q, char c) {
  if (q.n < 0 || q.n >= static_cast<int>(sizeof q.bytes)) {
    std::fputs("console: escape sequence longer than its buffer\n", stderr);
    std::abort();
  }
  q.bytes[q.n++] = c;
}

}  // namespace console
