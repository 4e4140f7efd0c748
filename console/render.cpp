#include "console/render.h"

#include <cstring>

#include "console/seq.h"

namespace console {

namespace {

// Output gathered in a fixed buffer and handed to emit when full and at the end of a pass.
struct Out {
  char bytes[1024];
  size_t n;
  Emit emit;
};

void flush(Out& o) {
  if (o.n > 0) o.emit(o.bytes, o.n);
  o.n = 0;
}

void put(Out& o, const char* p, size_t n) {
  if (o.n + n > sizeof o.bytes) flush(o);
  std::memcpy(o.bytes + o.n, p, n);
  o.n += n;
}

void put(Out& o, const char* text) { put(o, text, std::strlen(text)); }

void add(Seq& q, char c) { seq_add(q, c); }

void add(Seq& q, const char* text) {
  while (*text) add(q, *text++);
}

void add_number(Seq& q, int v) {
  char digits[8];
  int k = 0;
  do {
    digits[k++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  while (k > 0) add(q, digits[--k]);
}

// CSI n final, with n left out when it is 1 (the default of the cursor moves).
void add_csi(Seq& q, int n, char final) {
  add(q, "\x1b[");
  if (n != 1) add_number(q, n);
  add(q, final);
}

void add_repeat(Seq& q, char c, int n) {
  for (int i = 0; i < n; ++i) add(q, c);
}

// DOS colour order (blue first) to ANSI order (red first); the map is its own inverse.
constexpr int dos_to_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr uint8_t blank_attribute = 0x07;

// Absolute position: CSI row;column H, with the default parts left out.
Seq cursor_position(int column, int row) {
  Seq q{};
  add(q, "\x1b[");
  if (row != 1 || column != 1) add_number(q, row);
  if (column != 1) {
    add(q, ';');
    add_number(q, column);
  }
  add(q, 'H');
  return q;
}

// Relative move from a known position. Line feeds only go down, never past row 25, so they
// cannot scroll; they are used only towards column 1, where a terminal that adds a carriage
// return to each line feed ends up too. Reverse index only goes up from below row 1.
Seq relative_move(int from_column, int from_row, int column, int row) {
  Seq q{};
  int down = row - from_row;
  if (down > 0) {
    if (down <= 3 && column == 1)
      add_repeat(q, '\n', down);
    else
      add_csi(q, down, 'B');
  } else if (down == -1) {
    add(q, "\x1bM");
  } else if (down < 0) {
    add_csi(q, -down, 'A');
  }
  int right = column - from_column;
  if (right == 0) return q;
  if (column == 1) {
    add(q, '\r');
  } else if (right > 0) {
    add_csi(q, right, 'C');
  } else if (-right <= 3) {
    add_repeat(q, '\b', -right);
  } else {
    // Back by CUB, or carriage return then forward, whichever is shorter.
    Seq back{};
    add_csi(back, -right, 'D');
    Seq again{};
    add(again, '\r');
    add_csi(again, column - 1, 'C');
    const Seq& pick = back.n <= again.n ? back : again;
    for (int i = 0; i < pick.n; ++i) add(q, pick.bytes[i]);
  }
  return q;
}

// Brings the terminal cursor to (column, row) by the shortest sequence.
void move_to(Out& o, Shadow& sh, int column, int row) {
  if (sh.column == column && sh.row == row) return;
  Seq best = cursor_position(column, row);
  if (sh.column != 0 && sh.row != 0) {
    Seq rel = relative_move(sh.column, sh.row, column, row);
    if (rel.n < best.n) best = rel;
  }
  put(o, best.bytes, static_cast<size_t>(best.n));
  sh.column = column;
  sh.row = row;
}

// Sets the terminal's colours to a DOS attribute, naming only the parts that change. Without
// colour only blink is shown, on the terminal's default colours. The MS-DOS driver's dialect can
// only turn bright and blink on: turning one off resets with 0 and sets again what stays.
void set_attribute(Out& o, Shadow& sh, uint8_t attribute) {
  if (sh.no_colour) attribute = static_cast<uint8_t>((attribute & 0x80) | blank_attribute);
  if (sh.attribute == attribute) return;
  int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;
  bool blink = (attribute & 0x80) != 0;
  bool ansi_sys = sh.colours == colours_ansi_sys;
  bool reset = sh.attribute < 0;
  if (ansi_sys && !reset) reset = ((sh.attribute & 0x08) != 0 && fg < 8) || ((sh.attribute & 0x80) != 0 && !blink);
  // What the terminal holds after the reset, if there is one: no bright, no blink.
  int was = reset ? 0 : sh.attribute;
  Seq q{};
  add(q, "\x1b[");
  bool first = true;
  auto param = [&](int v) {
    if (!first) add(q, ';');
    add_number(q, v);
    first = false;
  };
  if (reset) param(0);
  if (!sh.no_colour) {
    if (!ansi_sys) {
      if (reset || (was & 0x0F) != fg) param(fg < 8 ? 30 + dos_to_ansi[fg] : 90 + dos_to_ansi[fg - 8]);
    } else {
      if (fg >= 8 && (was & 0x08) == 0) param(1);
      if (reset || (was & 0x07) != (fg & 0x07)) param(30 + dos_to_ansi[fg & 0x07]);
    }
    if (reset || ((was >> 4) & 0x07) != bg) param(40 + dos_to_ansi[bg]);
  }
  if (((was & 0x80) != 0) != blink) param(blink ? 5 : 25);
  add(q, 'm');
  put(o, q.bytes, static_cast<size_t>(q.n));
  sh.attribute = attribute;
}

// The last step: a cell's CP437 byte as the terminal takes it.
void put_glyph(Out& o, const Shadow& sh, uint8_t ch) {
  char bytes[3];
  put(o, bytes, static_cast<size_t>(encode_glyph(sh.encoding, ch, bytes)));
}

int glyph_length(const Shadow& sh, uint8_t ch) {
  char bytes[3];
  return encode_glyph(sh.encoding, ch, bytes);
}

bool screen_is_blank(const Screen& s) {
  for (int i = 0; i < screen_bytes; i += 2)
    if (s.cells[i] != ' ' || s.cells[i + 1] != blank_attribute) return false;
  return true;
}

void fill_blank_rows(uint8_t* cells, int rows, uint8_t attribute) {
  for (int i = 0; i < rows * screen_columns; ++i) {
    cells[i * 2] = ' ';
    cells[i * 2 + 1] = attribute;
  }
}

// The first paint: confine scrolling to rows 1-25 and blank the whole display in light grey on
// black, so the terminal matches the fresh buffer and, in a window larger than the screen, nothing
// from before the run stays beside it or below it. Erasing needs no window size: a smaller
// window is blanked whole as well.
void first_paint(Out& o, Shadow& sh) {
  put(o, "\x1b[1;25r");
  sh.attribute = -1;
  set_attribute(o, sh, blank_attribute);
  put(o, "\x1b[H\x1b[2J");
  fill_blank_rows(sh.cells, screen_rows, blank_attribute);
  sh.column = 1;
  sh.row = 1;
  sh.painted = true;
}

// Scrolls the terminal's rows 1-25 up by line feeds at row 25, the new rows erased in the
// background of the current attribute, and the shadow with them.
void scroll(Out& o, Shadow& sh, const Screen& s, uint32_t scrolls) {
  int n = scrolls > static_cast<uint32_t>(screen_rows) ? screen_rows : static_cast<int>(scrolls);
  // Blink off: terminals differ in whether erased cells take it.
  uint8_t pen = static_cast<uint8_t>(s.attribute & 0x7F);
  set_attribute(o, sh, pen);
  // From column 1, so a line feed that also returns the carriage changes nothing.
  move_to(o, sh, 1, screen_rows);
  for (int i = 0; i < n; ++i) put(o, "\n", 1);
  std::memmove(sh.cells, sh.cells + n * row_bytes, static_cast<size_t>((screen_rows - n) * row_bytes));
  fill_blank_rows(sh.cells + (screen_rows - n) * row_bytes, n, pen);
}

// How many bytes rewriting the in-step cells from the cursor up to column in the current
// colours would take, or -1 when one of them has other colours.
int rewrite_cost(const Shadow& sh, int column, int row) {
  int cost = 0;
  for (int c = sh.column; c < column; ++c) {
    int at = cell_offset(c, row);
    if (sh.cells[at + 1] != sh.attribute) return -1;
    cost += glyph_length(sh, sh.cells[at]);
  }
  return cost;
}

// Positions the cursor for a changed cell: over the cells in between by writing them again
// when that is shorter than a move.
void reach(Out& o, Shadow& sh, int column, int row) {
  if (sh.row == row && sh.column != 0 && sh.column < column) {
    int cost = rewrite_cost(sh, column, row);
    Seq rel = relative_move(sh.column, sh.row, column, row);
    if (cost >= 0 && cost <= rel.n) {
      for (int c = sh.column; c < column; ++c) put_glyph(o, sh, sh.cells[cell_offset(c, row)]);
      sh.column = column;
      return;
    }
  }
  move_to(o, sh, column, row);
}

bool blank_glyph(uint8_t ch) { return ch == ' ' || ch == 0; }

// An erased cell is a blank in the pen; blink is left out, as terminals differ in whether erased
// cells take it.
bool erasable(const Screen& s, int at, uint8_t attribute) {
  return blank_glyph(s.cells[at]) && s.cells[at + 1] == attribute && (attribute & 0x80) == 0;
}

// The number of cells from column on, up to the end of the row, that are blanks in the attribute
// of the first one and can be erased in it.
int blank_run(const Screen& s, int column, int row) {
  uint8_t attribute = s.cells[cell_offset(column, row) + 1];
  int c = column;
  while (c <= screen_columns && erasable(s, cell_offset(c, row), attribute)) ++c;
  return c - column;
}

int differing_cells(const Screen& s, const Shadow& sh, int from, int cells) {
  int n = 0;
  for (int at = from; at < from + cells * 2; at += 2)
    if (s.cells[at] != sh.cells[at] || s.cells[at + 1] != sh.cells[at + 1]) ++n;
  return n;
}

// A clear replaces the whole screen: erase rows 1-25 in one go (from the start through column 80
// of row 25, so the rows below of a taller window stay as blank as the first paint left them, not
// in the clear's colours) rather than a blank into each cell.
void erase_screen(Out& o, Shadow& sh, const Screen& s) {
  for (int row = 1; row <= screen_rows; ++row)
    if (blank_run(s, 1, row) != screen_columns || s.cells[cell_offset(1, row) + 1] != s.cells[1]) return;
  if (differing_cells(s, sh, 0, screen_rows * screen_columns) < screen_columns) return;
  set_attribute(o, sh, s.cells[1]);
  move_to(o, sh, screen_columns, screen_rows);
  put(o, "\x1b[1J");
  std::memcpy(sh.cells, s.cells, sizeof sh.cells);
}

// Erasing beats writing blanks only from this many changed cells on.
constexpr int erase_from_changes = 8;

// Cells from (column, row) on that are blanks of one attribute: erased to the end of the row (EL)
// when they reach it, else by their count (ECH), when enough of them differ. The cursor stays.
// Returns the cells erased, 0 for none.
int erase_blanks(Out& o, Shadow& sh, const Screen& s, int column, int row) {
  int at = cell_offset(column, row);
  int n = blank_run(s, column, row);
  if (n == 0 || differing_cells(s, sh, at, n) < erase_from_changes) return 0;
  reach(o, sh, column, row);
  set_attribute(o, sh, s.cells[at + 1]);
  if (column + n > screen_columns) {
    put(o, "\x1b[K");
  } else {
    Seq q{};
    add(q, "\x1b[");
    add_number(q, n);
    add(q, 'X');
    put(o, q.bytes, static_cast<size_t>(q.n));
  }
  std::memcpy(sh.cells + at, s.cells + at, static_cast<size_t>(n) * 2);
  return n;
}

}  // namespace

void shadow_reset(Shadow& sh) {
  std::memset(sh.cells, 0, sizeof sh.cells);
  sh.painted = false;
  sh.column = 0;
  sh.row = 0;
  sh.attribute = -1;
}

void render(Screen& s, Shadow& sh, Emit emit) {
  Out o{};
  o.emit = emit;
  uint32_t scrolls = s.scrolls, bells = s.bells;
  s.scrolls = 0;
  s.bells = 0;
  if (!sh.painted) {
    if (scrolls == 0 && bells == 0 && screen_is_blank(s)) return;
    first_paint(o, sh);
    scrolls = 0;  // the freshly blanked rows need no scrolling
  } else if (sh.attribute < 0) {
    // Taken back after render_finish: the scroll region again, without blanking.
    put(o, "\x1b[1;25r");
    sh.column = 0;
    sh.row = 0;
  }
  if (scrolls > 0) scroll(o, sh, s, scrolls);
  erase_screen(o, sh, s);
  for (int row = 1; row <= screen_rows; ++row) {
    // A pass changes a few rows at most: the others are passed over whole.
    if (std::memcmp(s.cells + cell_offset(1, row), sh.cells + cell_offset(1, row), row_bytes) == 0) continue;
    for (int column = 1; column <= screen_columns; ++column) {
      int at = cell_offset(column, row);
      if (s.cells[at] == sh.cells[at] && s.cells[at + 1] == sh.cells[at + 1]) continue;
      int erased = erase_blanks(o, sh, s, column, row);
      if (erased > 0) {
        column += erased - 1;
        continue;
      }
      reach(o, sh, column, row);
      set_attribute(o, sh, s.cells[at + 1]);
      put_glyph(o, sh, s.cells[at]);
      sh.cells[at] = s.cells[at];
      sh.cells[at + 1] = s.cells[at + 1];
      // After column 80 terminals differ (pending wrap or not): the cursor is unknown.
      if (column == screen_columns) {
        sh.column = 0;
        sh.row = 0;
      } else {
        sh.column = column + 1;
      }
    }
  }
  move_to(o, sh, s.column, s.row);
  for (uint32_t i = 0; i < bells; ++i) put(o, "\a", 1);
  flush(o);
}

void render_finish(const Screen& s, Shadow& sh, Emit emit, bool own_line) {
  if (!sh.painted) return;
  Out o{};
  o.emit = emit;
  put(o, "\x1b[r\x1b[0m");
  sh.attribute = -1;
  sh.column = 0;  // resetting the region homes the cursor on some terminals only
  sh.row = 0;
  move_to(o, sh, s.column, s.row);
  if (own_line && s.column != 1) {
    put(o, "\r\n");
    sh.column = 0;
    sh.row = 0;
  }
  flush(o);
}

}  // namespace console
