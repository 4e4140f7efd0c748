/*
 * Decodes a byte stream into text cells, each a character followed by its attribute. Low byte
 * values set colours, move to the next row or start a run, and the rest are characters written as
 * they come. The Decoder carries the write position and the current attribute from one code to the
 * next, and put_cells does all the writing.
 */
#include "errors/crunched_screen.h"

namespace errors {

namespace {

enum : uint8_t {
  code_line_advance = 24,
  code_blank_run = 25,
  code_character_run = 26,
  code_blink = 27,
  first_ignored = 28,
  first_character = 32,
};

constexpr size_t line_bytes = 160;

struct Decoder {
  uint8_t* buffer;
  size_t buffer_size;
  size_t position;  // byte offset of the next cell
  uint8_t attribute;
};

// Writes count cells and moves on past them; cells beyond the buffer are dropped.
void put_cells(Decoder& d, uint8_t ch, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (d.position < d.buffer_size && d.buffer_size - d.position >= 2) {
      d.buffer[d.position] = ch;
      d.buffer[d.position + 1] = d.attribute;
    }
    // The position stops growing once it is past the end, so a long image cannot make it wrap
    // round to the start of the buffer.
    if (d.position < d.buffer_size) d.position += 2;  // past the end it no longer matters
  }
}

}  // namespace

void decode_crunched_screen(const uint8_t* image, size_t length, uint8_t* buffer, size_t buffer_size,
                            size_t destination_offset) {
  Decoder d{buffer, buffer_size, destination_offset, 0};
  size_t line_start = destination_offset;
  size_t i = 0;
  while (i < length) {
    uint8_t b = image[i++];
    if (b < 16) {
      d.attribute = static_cast<uint8_t>((d.attribute & 0xF0) | b);
    } else if (b < code_line_advance) {
      // Keeps the foreground and the blink bit and replaces the three background bits: attribute
      // 0x07 and byte 17 give 0x17.
      d.attribute = static_cast<uint8_t>((d.attribute & 0x8F) | ((b - 16) << 4));
    } else if (b == code_line_advance) {
      // Counts from the start of the row, not from the current cell, so a new row begins in the
      // destination's column.
      if (line_start < buffer_size) line_start += line_bytes;
      d.position = line_start;
    } else if (b == code_blank_run) {
      if (length - i < 1) return;
      // The operand is the count less one: 0 writes one cell and 255 writes 256.
      put_cells(d, ' ', static_cast<size_t>(image[i]) + 1);
      i += 1;
    } else if (b == code_character_run) {
      if (length - i < 2) return;
      put_cells(d, image[i + 1], static_cast<size_t>(image[i]) + 1);
      i += 2;
    } else if (b == code_blink) {
      d.attribute ^= 0x80;
    } else if (b >= first_character) {
      put_cells(d, b, 1);
    }
    // 28 to 31: nothing, and no operand.
  }
}

}  // namespace errors
