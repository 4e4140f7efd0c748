#include "console/colour_write.h"

#include "console/console.h"

namespace console {

static bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

static int32_t digit_value(uint8_t c) {
  char one = static_cast<char>(c);
  return text_to_number(std::string_view(&one, 1));
}

// Applies the code made of the two characters after a bar. Returns false when they are none.
static bool apply_code(uint8_t second, uint8_t third) {
  if (second >= '0' && second <= '2' && is_digit(third)) {
    set_text_colour(static_cast<uint8_t>(10 * digit_value(second) + digit_value(third)));
    return true;
  }
  if (second == '3' && (third == '0' || third == '1')) {
    set_text_colour(static_cast<uint8_t>(30 + digit_value(third)));
    return true;
  }
  if ((second == 'B' || second == 'b') && third >= '0' && third <= '7') {
    set_background(static_cast<uint8_t>(digit_value(third)));
    return true;
  }
  return false;
}

void colour_write(const void* text, size_t n) {
  const uint8_t* t = static_cast<const uint8_t*>(text);
  // Plain characters gather into runs; a run goes out before the code that ends it, so
  // characters and colour changes keep their text order.
  size_t run_start = 0;
  size_t p = 0;
  while (p < n) {
    if (t[p] == '|' && p + 2 < n) {
      if (p > run_start) write_text(t + run_start, p - run_start);
      if (apply_code(t[p + 1], t[p + 2])) {
        p += 3;
        run_start = p;
        continue;
      }
      run_start = p;
    }
    ++p;
  }
  if (p > run_start) write_text(t + run_start, p - run_start);
}

void colour_write_line(const void* text, size_t n) {
  colour_write(text, n);
  write_line_end();
}

int32_t text_to_number(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return 0;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    if (!is_digit(c)) return 0;
    value = value * 10 + (c - '0');
    if (value > 2147483648ll) return 0;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return 0;
  return static_cast<int32_t>(value);
}

}  // namespace console
