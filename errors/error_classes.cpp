/*
 * Turns a numeric error code into words: a class chosen by range, a description from a table, and
 * both joined in one line. classify_error does the lookup and falls back to the number itself for
 * a code without a row. hex_word stands apart and formats a 16-bit value as hexadecimal digits.
 */
#include "errors/error_classes.h"

namespace errors {

namespace {

struct Description {
  int16_t code;
  const char* text;
};

// Codes not listed here are described by their number.
constexpr Description descriptions[] = {
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Bad file handle"},
    {12, "Bad file access code"},
    {15, "Bad drive number"},
    {16, "Can't remove current dir"},
    {17, "Can't rename across drives"},
    {100, "Disk error, read past typed eof"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Bad numeric format"},
    {150, "Disk is write-protected"},
    {151, "Unknown diskette unit"},
    {152, "Drive not ready"},
    {153, "Unknown command"},
    {154, "CRC error in data"},
    {155, "Bad drive req structure length"},
    {156, "Disk seek error"},
    {157, "Unknown diskette type"},
    {158, "Sector not found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {200, "Division by zero"},
    {201, "Range check"},
    {202, "Stack overflow"},
    {203, "Heap overflow (Out of Memory)"},
    {204, "Bad pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Bad floating point operation"},
};
// Adding or removing a row stops the build until this count is changed with it.
static_assert(sizeof descriptions / sizeof descriptions[0] == 37);

// Signed comparison on purpose: negative codes fall through to the last label.
const char* class_label_of(int16_t code) {
  // Each label is padded to 15 characters, so descriptions joined after it line up in one column.
  if (code >= 1 && code <= 99) return "DOS ERROR      ";
  if (code >= 100 && code <= 149) return "I/O ERROR      ";
  if (code >= 150 && code <= 199) return "CRITICAL ERROR ";
  if (code >= 200 && code <= 249) return "FATAL ERROR    ";
  return "UNKNOWN ERROR  ";
}

}  // namespace

// The class and the description are found independently, so a code without a row still gets its
// class: 50 gives "DOS ERROR" with the description "50", and 250 gives "UNKNOWN ERROR" with "250".
ErrorClassification classify_error(int16_t code) {
  ErrorClassification c{};
  runtime::assign(c.class_label, class_label_of(code));

  const char* text = nullptr;
  for (const Description& d : descriptions)
    if (d.code == code) text = d.text;
  if (text != nullptr) {
    runtime::assign(c.description, text);
  } else {
    runtime::Text number{};
    runtime::concat_decimal(number, code);
    runtime::assign(c.description, number);
  }

  // The class label keeps its padding here, which separates it from the description without an
  // added blank.
  runtime::assign(c.error_line, c.class_label);
  runtime::concat(c.error_line, c.description);
  return c;
}

runtime::Str<4> hex_word(uint16_t word) {
  static const char digits[] = "0123456789ABCDEF";
  runtime::Str<4> s{};
  s.length = 4;
  // Takes four bits at a time from the top, with shifts of 12, 8, 4 and 0. Leading zeros stay, so
  // 0x1AF becomes "01AF".
  for (int i = 0; i < 4; ++i) s.chars[i] = static_cast<uint8_t>(digits[(word >> (12 - 4 * i)) & 0x0F]);
  return s;
}

}  // namespace errors
