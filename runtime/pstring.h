// Length-prefixed string: a length byte, then N character bytes (code page 437).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace runtime {

template <int N>
struct Str {
  static_assert(N >= 1 && N <= 255, "capacity is 1 to 255");
  uint8_t length;
  uint8_t chars[N];

  static constexpr int capacity = N;
  std::string_view view() const { return {reinterpret_cast<const char*>(chars), length}; }
};

using Text = Str<255>;

// Stores n bytes into s, cut to its capacity; the bytes after the text are left as they were.
template <int N>
void assign(Str<N>& s, const void* bytes, size_t n) {
  if (n > static_cast<size_t>(N)) n = N;
  std::memcpy(s.chars, bytes, n);
  s.length = static_cast<uint8_t>(n);
}

template <int N>
void assign(Str<N>& s, std::string_view t) { assign(s, t.data(), t.size()); }

// Copies one string into another of any capacity, cut to the destination's.
template <int N, int M>
void assign(Str<N>& s, const Str<M>& from) { assign(s, from.chars, from.length); }

// Joins bytes to the end of s; the join is cut to 255 characters and then to s's capacity.
template <int N>
void concat(Str<N>& s, const void* bytes, size_t n) {
  size_t room = (N < 255 ? N : 255) - s.length;
  if (n > room) n = room;
  std::memcpy(s.chars + s.length, bytes, n);
  s.length = static_cast<uint8_t>(s.length + n);
}

template <int N>
void concat(Str<N>& s, std::string_view t) { concat(s, t.data(), t.size()); }

template <int N, int M>
void concat(Str<N>& s, const Str<M>& t) { concat(s, t.chars, t.length); }

// Decimal form without leading zeros, a minus sign for negatives.
void concat_decimal(Text& s, long value);

}  // namespace runtime
