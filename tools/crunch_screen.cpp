// Turns a plain screen layout (text, foreground and background blocks) into crunched-screen bytes
// and writes them as a C++ source file.
//
//   crunch_screen <layout.txt> <output.cpp> <namespace> <array name>
//
// Layout: lines starting with '#' are comments. "text:", "foreground:" and "background:" each start a
// block of rows; a row is written between two bars, |like this|, one cell a character. The text block
// is UTF-8 and every character must have a glyph in code page 437. In the colour blocks each cell is a
// hex digit (foreground 0-F, background 0-7) or a blank, which keeps the colour in effect. The three
// blocks must have the same rows, cell for cell. Each row is written from its first cell and ends
// with a line advance; the cells after a row's closing bar are not written.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Code page 437 from 0x80 up, as Unicode code points.
const uint16_t upper_half[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

constexpr int max_cells = 80;
constexpr int keep = -1;

struct Row {
  std::vector<uint8_t> chars;
  std::vector<int> fg;  // 0-15 or keep
  std::vector<int> bg;  // 0-7 or keep
};

int line_number = 0;

bool fail(const char* what) {
  std::fprintf(stderr, "crunch_screen: line %d: %s\n", line_number, what);
  return false;
}

// Decodes one UTF-8 character at p; returns its length, 0 on a bad sequence.
int utf8_next(const std::string& s, size_t p, uint32_t& cp) {
  uint8_t b = static_cast<uint8_t>(s[p]);
  int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (n == 0 || p + n > s.size()) return 0;
  cp = n == 1 ? b : n == 2 ? (b & 0x1Fu) : n == 3 ? (b & 0x0Fu) : (b & 0x07u);
  for (int i = 1; i < n; ++i) {
    uint8_t c = static_cast<uint8_t>(s[p + i]);
    if ((c >> 6) != 2) return 0;
    cp = (cp << 6) | (c & 0x3Fu);
  }
  return n;
}

bool cp437_byte(uint32_t cp, uint8_t& out) {
  if (cp >= 0x20 && cp < 0x7F) {
    out = static_cast<uint8_t>(cp);
    return true;
  }
  for (int i = 0; i < 128; ++i)
    if (upper_half[i] == cp) {
      out = static_cast<uint8_t>(0x80 + i);
      return true;
    }
  return false;
}

// The part between the bars, or false when the line is not a row.
bool row_body(const std::string& line, std::string& body) {
  size_t first = line.find('|');
  size_t last = line.rfind('|');
  if (first == std::string::npos || last == first) return false;
  for (size_t i = 0; i < first; ++i)
    if (line[i] != ' ') return false;
  body = line.substr(first + 1, last - first - 1);
  return true;
}

bool parse_text(const std::string& body, Row& row) {
  for (size_t p = 0; p < body.size();) {
    uint32_t cp = 0;
    int n = utf8_next(body, p, cp);
    if (n == 0) return fail("bad UTF-8");
    uint8_t b = 0;
    if (!cp437_byte(cp, b)) return fail("character without a code page 437 glyph");
    row.chars.push_back(b);
    p += static_cast<size_t>(n);
  }
  if (row.chars.size() > max_cells) return fail("row longer than 80 cells");
  return true;
}

bool parse_colours(const std::string& body, std::vector<int>& out, int highest) {
  for (char c : body) {
    int v = c == ' ' ? keep
            : c >= '0' && c <= '9' ? c - '0'
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                   : -2;
    if (v == -2 || v > highest) return fail("bad colour digit");
    out.push_back(v);
  }
  return true;
}

bool read_layout(const char* path, std::vector<Row>& rows) {
  FILE* in = std::fopen(path, "rb");
  if (in == nullptr) return fail("cannot open the layout");
  enum { none, text, fg, bg } block = none;
  size_t fg_rows = 0, bg_rows = 0;
  std::string line;
  bool ok = true;
  for (int c = 0; ok && c != EOF;) {
    line.clear();
    while ((c = std::fgetc(in)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
    if (c == EOF && line.empty()) break;
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string body;
    if (line.empty() || line[0] == '#') continue;
    if (line == "text:") {
      block = text;
    } else if (line == "foreground:") {
      block = fg;
    } else if (line == "background:") {
      block = bg;
    } else if (!row_body(line, body)) {
      ok = fail("neither a block name nor a row");
    } else if (block == text) {
      rows.emplace_back();
      ok = parse_text(body, rows.back());
    } else if (block == fg || block == bg) {
      size_t& k = block == fg ? fg_rows : bg_rows;
      if (k >= rows.size()) {
        ok = fail("more colour rows than text rows");
      } else {
        std::vector<int>& out = block == fg ? rows[k].fg : rows[k].bg;
        ok = parse_colours(body, out, block == fg ? 15 : 7);
        if (ok && out.size() != rows[k].chars.size()) ok = fail("colour row and text row differ in length");
        ++k;
      }
    } else {
      ok = fail("row before any block");
    }
  }
  std::fclose(in);
  if (ok && (fg_rows != rows.size() || bg_rows != rows.size())) {
    ok = fail("the blocks differ in their number of rows");
  }
  return ok;
}

enum : uint8_t { line_advance = 24, blank_run = 25, character_run = 26 };

// The decoder starts black on black; colour codes are sent only where a cell needs a change.
std::vector<uint8_t> crunch(const std::vector<Row>& rows) {
  std::vector<uint8_t> out;
  int fg = 0, bg = 0;
  for (const Row& row : rows) {
    size_t n = row.chars.size();
    for (size_t i = 0; i < n;) {
      if (row.fg[i] != keep && row.fg[i] != fg) {
        fg = row.fg[i];
        out.push_back(static_cast<uint8_t>(fg));
      }
      if (row.bg[i] != keep && row.bg[i] != bg) {
        bg = row.bg[i];
        out.push_back(static_cast<uint8_t>(16 + bg));
      }
      uint8_t ch = row.chars[i];
      size_t same = 1;
      while (i + same < n && same < 256 && row.chars[i + same] == ch &&
             (row.fg[i + same] == keep || row.fg[i + same] == fg) &&
             (row.bg[i + same] == keep || row.bg[i + same] == bg))
        ++same;
      if (ch == ' ' && same >= 3) {
        out.push_back(blank_run);
        out.push_back(static_cast<uint8_t>(same - 1));
      } else if (ch < 32 || same >= 4) {
        out.push_back(character_run);
        out.push_back(static_cast<uint8_t>(same - 1));
        out.push_back(ch);
      } else {
        out.insert(out.end(), same, ch);
      }
      i += same;
    }
    out.push_back(line_advance);
  }
  return out;
}

bool write_source(const char* path, const char* layout, const char* ns, const char* name,
                  const std::vector<uint8_t>& bytes) {
  FILE* out = std::fopen(path, "wb");
  if (out == nullptr) return fail("cannot create the output");
  const char* base = std::strrchr(layout, '/');
  base = base != nullptr ? base + 1 : layout;
  std::fprintf(out, "// Made by crunch_screen from %s at build time; change that file, not this one.\n", base);
  std::fprintf(out, "#include <cstddef>\n#include <cstdint>\n\nnamespace %s {\n\n", ns);
  std::fprintf(out, "extern const uint8_t %s[];\nextern const size_t %s_length;\n\n", name, name);
  std::fprintf(out, "const uint8_t %s[] = {", name);
  for (size_t i = 0; i < bytes.size(); ++i)
    std::fprintf(out, "%s0x%02X,", i % 16 == 0 ? "\n    " : " ", bytes[i]);
  std::fprintf(out, "\n};\nconst size_t %s_length = %zu;\n\n}  // namespace %s\n", name, bytes.size(), ns);
  bool ok = std::fclose(out) == 0;
  return ok || fail("cannot write the output");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: crunch_screen <layout.txt> <output.cpp> <namespace> <array name>\n");
    return 2;
  }
  std::vector<Row> rows;
  if (!read_layout(argv[1], rows)) return 1;
  std::vector<uint8_t> bytes = crunch(rows);
  if (bytes.empty()) {
    line_number = 0;
    fail("the layout has no rows");
    return 1;
  }
  return write_source(argv[2], argv[1], argv[3], argv[4], bytes) ? 0 : 1;
}
