// ASCII letters in either case alike, as DOS names, options and terminal names compare: only A
// to Z fold, so code page 437's letters above 0x7F and the bytes of UTF-8 stay as they are.
#pragma once
#include <cstddef>
#include <cstdint>

namespace runtime {

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr uint8_t ascii_lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c - 'A' + 'a') : c; }

// Whether the NUL-ended a and b are the same text in any case.
bool same_in_any_case(const char* a, const char* b);

// Whether the first n bytes of a and b are the same in any case (it looks no further than the
// first difference, so a shorter b ends the look at its NUL).
bool same_in_any_case(const char* a, const char* b, size_t n);

}  // namespace runtime
