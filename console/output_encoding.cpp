#include "console/output_encoding.h"

#include "console/cp437.h"
#include "runtime/ascii_case.h"

namespace console {

namespace {

// The TERM values of PC-ANSI terminals: they draw every byte above 0x7F as its CP437 glyph.
// A name with variants also matches itself followed by '-' and anything (pcansi-25).
struct PcAnsiTerm {
  const char* name;
  bool variants;
};

constexpr PcAnsiTerm pc_ansi_terms[] = {
    {"ansi", false},        // terminfo's "ansi/pc-term": ANSI.SYS-like, PC line drawing; NetRunner,
                            // many BBS clients and DOS telnet programs send it (not ansi-generic,
                            // ansi-mini and the like: plain X3.64 without the PC glyphs)
    {"pcansi", true},       // terminfo's "ibm-pc terminal programs claiming to be ansi": pcansi-25,
                            // pcansi-33, pcansi-43, pcansi-m
    {"ansi.sys", true},     // MS-DOS's own console driver (ansi.sys-old), and the same with
    {"ansi.sysk", false},   // its keypad redefined, under both of its terminfo names
    {"ansisysk", false},
    {"nansi.sys", true},    // NANSI.SYS, the public-domain replacement for it
    {"nansisys", false},    // the same, as terminfo also spells it
    {"syncterm", true},     // SyncTERM, the BBS client: it sends this over telnet and rlogin
    {"cons25", false},      // FreeBSD's syscons console, the PC's own font (not cons25l1, cons25r)
    {"ansis", false},       // the same console under its other terminfo names
    {"ansi80x25", false},
    {"scoansi", true},      // SCO's console, PC character set (scoansi-old, scoansi-new)
};

// Whether text starts with name in any case; *rest is what follows.
bool starts_with_name(const char* text, const char* name, const char** rest) {
  while (*name != '\0') {
    if (runtime::ascii_lower(*text) != *name) return false;
    ++text;
    ++name;
  }
  *rest = text;
  return true;
}

bool pc_ansi_term(const char* term) {
  if (term == nullptr) return false;
  for (const PcAnsiTerm& t : pc_ansi_terms) {
    const char* rest = nullptr;
    if (!starts_with_name(term, t.name, &rest)) continue;
    if (*rest == '\0' || (t.variants && *rest == '-')) return true;
  }
  return false;
}

// IBM437, CP437 and their spellings with '-' or '_' (IBM-437), in any case.
bool cp437_codeset(const char* codeset) {
  if (codeset == nullptr) return false;
  char bare[8];
  int n = 0;
  for (const char* p = codeset; *p != '\0'; ++p) {
    if (*p == '-' || *p == '_') continue;
    if (n == static_cast<int>(sizeof bare) - 1) return false;
    bare[n++] = runtime::ascii_lower(*p);
  }
  bare[n] = '\0';
  const char* rest = nullptr;
  return (starts_with_name(bare, "ibm437", &rest) || starts_with_name(bare, "cp437", &rest)) && *rest == '\0';
}

// What a CP437 terminal is sent for the glyphs of the control bytes 0x00-0x1F and of 0x7F, which
// it would take as controls (a line feed, a form feed that clears, ESC that starts a sequence):
// the nearest glyph it draws.
constexpr uint8_t control_look_alike[32] = {
    ' ',  'o',  'O',  '*',  '*',  '*',  '*',  0xF9,  // blank ☺ ☻ ♥ ♦ ♣ ♠ •(∙)
    0xDB, 'o',  0xDB, 'o',  'o',  '*',  '*',  '*',   // ◘(█) ○ ◙(█) ♂ ♀ ♪ ♫ ☼
    '>',  '<',  '|',  '!',  'P',  'S',  0xDC, '|',   // ► ◄ ↕ ‼ ¶ § ▬(▄) ↨
    '^',  'v',  '>',  '<',  0xC0, '-',  '^',  'v',   // ↑ ↓ → ← ∟(└) ↔ ▲ ▼
};
constexpr uint8_t delete_look_alike = '^';  // ⌂

}  // namespace

OutputEncoding encoding_for(const char* term, const char* codeset) {
  return pc_ansi_term(term) || cp437_codeset(codeset) ? encoding_cp437 : encoding_utf8;
}

ColourDialect colour_dialect_for(const char* term) { return pc_ansi_term(term) ? colours_ansi_sys : colours_ecma; }

int encode_glyph(OutputEncoding e, uint8_t byte, char* out) {
  if (e == encoding_utf8) return cp437_utf8(byte, out);
  if (byte < 0x20)
    byte = control_look_alike[byte];
  else if (byte == 0x7F)
    byte = delete_look_alike;
  out[0] = static_cast<char>(byte);
  return 1;
}

}  // namespace console
