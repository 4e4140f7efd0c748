/*
 * Compares texts byte by byte, folding both sides through ascii_lower and stopping at the first
 * difference.
 */
#include "runtime/ascii_case.h"

namespace runtime {

bool same_in_any_case(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (ascii_lower(*a) != ascii_lower(*b)) return false;
  // At least one text has ended: "ab" against "abc" compares NUL with 'c', giving false.
  return *a == *b;
}

bool same_in_any_case(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

}  // namespace runtime
