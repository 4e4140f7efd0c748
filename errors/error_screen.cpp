/*
 * Paints the panel into the text buffer, then overwrites parts of it with ordinary console writes.
 * The decode has to come first, since it would cover values already written. Each write takes the
 * colour set last, so white is set again after the bar has ended in dark grey.
 */
#include "errors/error_screen.h"

#include "console/console.h"
#include "console/screen.h"
#include "errors/crunched_screen.h"
#include "errors/error_image.h"

namespace errors {

namespace {

constexpr uint8_t dark_grey = 8;
constexpr uint8_t light_grey = 7;
constexpr uint8_t white = 15;
// The longest title that keeps the bar on its row: 30 characters make a bar of 42, which starts at
// column 60 - 21 = 39 and ends at column 80.
constexpr int title_shown = 30;

void write_at(int column, int row, const void* chars, size_t n) {
  console::move_cursor(column, row);
  console::write_text(chars, n);
}

}  // namespace

void draw_error_screen(const runtime::Str<60>& title, int16_t exit_code, const runtime::Str<15>& class_label,
                       const runtime::Str<31>& description, const runtime::Str<4>& segment_hex,
                       const runtime::Str<4>& offset_hex) {
  console::clear_screen();
  decode_crunched_screen(error_image, error_image_length, console::text_buffer(), console::screen_bytes, 0);
  console::refresh();

  // The bar is centred on column 60: lines, arrow, title, arrow, lines, shading to white inwards.
  static const uint8_t lines[2] = {0xC4, 0xC4};
  static const uint8_t opening[2] = {0xAF, ' '};
  static const uint8_t closing[2] = {' ', 0xAE};
  int shown = title.length < title_shown ? title.length : title_shown;
  // The 12 are the fixed cells around the title: on each side two pairs of lines and an arrow with
  // its blank. An empty title gives a bar from column 54 to 65.
  int bar_length = shown + 12;
  console::move_cursor(60 - bar_length / 2, 2);
  console::set_text_colour(dark_grey);
  console::write_text(lines, 2);
  console::set_text_colour(light_grey);
  console::write_text(lines, 2);
  console::set_text_colour(white);
  console::write_text(opening, 2);
  console::write_text(title.chars, static_cast<size_t>(shown));
  console::write_text(closing, 2);
  console::set_text_colour(light_grey);
  console::write_text(lines, 2);
  console::set_text_colour(dark_grey);
  console::write_text(lines, 2);

  console::set_text_colour(white);
  runtime::Text code{};
  runtime::concat_decimal(code, exit_code);
  write_at(60, 8, code.chars, code.length);
  write_at(60, 9, class_label.chars, class_label.length);
  write_at(47, 11, description.chars, description.length);
  write_at(60, 15, segment_hex.chars, segment_hex.length);
  write_at(60, 16, offset_hex.chars, offset_hex.length);

  // A blank then a backspace: the cursor ends at column 1, where the prompt comes back.
  console::move_cursor(1, 21);
  console::write_text(" \b", 2);
}

}  // namespace errors
