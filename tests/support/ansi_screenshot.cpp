#include "tests/support/ansi_screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/screen.h"

namespace testing_support {

namespace {

// The PC's colour numbers in the order of the ANSI colour codes 30-37 and 40-47.
constexpr char ansi_colour[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

void put_sgr(std::string& out, uint8_t attribute) {
  out += "\x1b[0";
  if (attribute & 0x08) out += ";1";
  if (attribute & 0x80) out += ";5";
  out += ";3";
  out += ansi_colour[attribute & 0x07];
  out += ";4";
  out += ansi_colour[(attribute >> 4) & 0x07];
  out += 'm';
}

bool steers_viewer(uint8_t ch) {
  return ch == 0 || ch == 7 || ch == 8 || ch == 9 || ch == 10 || ch == 13 || ch == 26 || ch == 27;
}

// A cell that looks like no cell at all: a blank on black.
bool looks_empty(const uint8_t* cell) { return (cell[0] == ' ' || cell[0] == 0) && (cell[1] & 0x70) == 0; }

void put_field(std::string& out, const char* text, size_t width, char pad) {
  size_t n = text ? std::strlen(text) : 0;
  if (n > width) n = width;
  out.append(text ? text : "", n);
  out.append(width - n, pad);
}

void put_le(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i));
}

}  // namespace

std::string ansi_from_cells(const uint8_t* cells, const char* title, const char* date) {
  using console::cell_offset;
  using console::screen_columns;
  using console::screen_rows;
  std::string out = "\x1b[0m";
  int current = -1;  // the viewer starts at its default colours, which we do not assume
  for (int row = 1; row <= screen_rows; ++row) {
    int used = screen_columns;
    while (used > 0 && looks_empty(cells + cell_offset(used, row))) --used;
    if (row == screen_rows && used == 0) used = 1;
    for (int column = 1; column <= used; ++column) {
      const uint8_t* cell = cells + cell_offset(column, row);
      if (cell[1] != current) {
        put_sgr(out, cell[1]);
        current = cell[1];
      }
      out += static_cast<char>(steers_viewer(cell[0]) ? ' ' : cell[0]);
    }
    if (row < screen_rows && used < screen_columns) out += "\r\n";
  }
  uint32_t picture_bytes = static_cast<uint32_t>(out.size());
  out += '\x1a';  // end of the picture; the SAUCE record follows it
  out += "SAUCE00";
  put_field(out, title, 35, ' ');
  put_field(out, "", 20, ' ');  // author
  put_field(out, "", 20, ' ');  // group
  put_field(out, date, 8, ' ');
  put_le(out, picture_bytes, 4);
  out += '\x01';  // data type: character
  out += '\x01';  // file type: ANSi
  put_le(out, screen_columns, 2);
  put_le(out, screen_rows, 2);
  put_le(out, 0, 4);  // type info 3 and 4
  out += '\0';        // no comment block
  out += '\x04';      // flags: blink stays blink, 9-pixel letter spacing
  put_field(out, "IBM VGA", 22, '\0');
  return out;
}

int save_ansi_screenshot(const char* path, const char* title, const char* date) {
  std::string bytes = ansi_from_cells(console::text_buffer(), title, date);
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return errno;
  bool whole = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  int error = whole ? 0 : (errno != 0 ? errno : EIO);
  if (std::fclose(f) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  return error;
}

}  // namespace testing_support
