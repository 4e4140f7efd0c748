// Key decoding: single bytes are characters; ESC starts either a terminal key sequence, an
// Alt+key, or stands alone when nothing follows within escape_wait_ms.
//
// Sequences (after ESC):
//   CSI [ p1 ; m final  xterm and vt forms: final A B C D H F P Q R S Z a-d, or ~ after a
//                       number (1-8 editing keys, 11-34 function keys); m is xterm's modifier
//                       parameter 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta as Alt);
//                       rxvt's finals $ (Shift), ^ (Ctrl) and @ (Ctrl+Shift) instead of ~
//   CSI [ [ A-E         the Linux console's F1-F5
//   SS3 O m final       A B C D H F P Q R S, rxvt's a-d (Ctrl+arrow), the application keypad
//   ESC ESC sequence    the sequence with Alt added
//   ESC byte            Alt+that key when the PC has a code for it
// A sequence that is complete (its final byte came) but names no PC key, or a key combination
// without a PC scan code, is swallowed whole: nothing of it reaches the program. A sequence
// cut short by the wait is dropped too. ESC followed by a byte that is neither a sequence
// start nor an Alt key gives 27, and the byte is read again as the next key, so a Ctrl-C
// right after ESC is never lost.
//
// A key's partial state (ESC seen, the sequence so far) lives only within one decode_key call,
// which reads the key whole or returns an end or a signal; what outlives the call is bytes, in
// KeyInput, the one queue between the terminal and the keys.
#include "console/keys.h"

#include <cstring>

#include "console/device.h"
#include "runtime/ascii_case.h"

namespace console {

namespace {

// Time to wait for the rest of a sequence after ESC and between its bytes.
constexpr int escape_wait_ms = 40;

// Room in KeyInput::ahead kept free for the bytes a key gives back: appends stop short of it,
// and a key gives back no more than it took (ESC ESC and one byte: two).
constexpr int give_back_room = 2;
constexpr int ahead_limit = static_cast<int>(sizeof(KeyInput{}.ahead)) - give_back_room;

// Where the bytes of one key come from: the queue first, then the terminal.
struct Source {
  KeyInput& in;
  ReadInput read;
};

int next(Source& src, int wait_ms) {
  KeyInput& in = src.in;
  if (in.ahead_count == 0) {
    int r = keys_fill(in, src.read, wait_ms);
    if (r < 0) return r;
    if (in.ahead_count == 0) return input_timeout;  // a read that gave nothing
  }
  uint8_t b = in.ahead[0];
  std::memmove(in.ahead, in.ahead + 1, static_cast<size_t>(--in.ahead_count));
  return b;
}

// Puts a byte just taken back at the front: it is read again as (part of) the next key.
void give_back(Source& src, uint8_t b) {
  KeyInput& in = src.in;
  if (in.ahead_count >= static_cast<int>(sizeof in.ahead)) return;  // cannot happen: see give_back_room
  std::memmove(in.ahead + 1, in.ahead, static_cast<size_t>(in.ahead_count++));
  in.ahead[0] = b;
}

enum Key : uint8_t {
  no_key,
  key_f1, key_f2, key_f3, key_f4, key_f5, key_f6, key_f7, key_f8, key_f9, key_f10,
  key_f11, key_f12,
  key_home, key_up, key_page_up, key_left, key_right, key_end, key_down, key_page_down,
  key_insert, key_delete, key_tab,
  key_count
};

enum : uint8_t { mod_shift = 1, mod_alt = 2, mod_ctrl = 4 };

// PC scan codes per key: plain, with Shift, with Ctrl, with Alt (0: the PC has none).
struct PcKey {
  uint8_t plain, shift, ctrl, alt;
};

constexpr PcKey pc_keys[key_count] = {
    {0, 0, 0, 0},               // no_key
    {0x3B, 0x54, 0x5E, 0x68},   // F1
    {0x3C, 0x55, 0x5F, 0x69},   // F2
    {0x3D, 0x56, 0x60, 0x6A},   // F3
    {0x3E, 0x57, 0x61, 0x6B},   // F4
    {0x3F, 0x58, 0x62, 0x6C},   // F5
    {0x40, 0x59, 0x63, 0x6D},   // F6
    {0x41, 0x5A, 0x64, 0x6E},   // F7
    {0x42, 0x5B, 0x65, 0x6F},   // F8
    {0x43, 0x5C, 0x66, 0x70},   // F9
    {0x44, 0x5D, 0x67, 0x71},   // F10
    {0x85, 0x87, 0x89, 0x8B},   // F11
    {0x86, 0x88, 0x8A, 0x8C},   // F12
    {0x47, 0x47, 0x77, 0x97},   // Home (Shift gives the plain code on a PC)
    {0x48, 0x48, 0x8D, 0x98},   // Up
    {0x49, 0x49, 0x84, 0x99},   // PgUp
    {0x4B, 0x4B, 0x73, 0x9B},   // Left
    {0x4D, 0x4D, 0x74, 0x9D},   // Right
    {0x4F, 0x4F, 0x75, 0x9F},   // End
    {0x50, 0x50, 0x91, 0xA0},   // Down
    {0x51, 0x51, 0x76, 0xA1},   // PgDn
    {0x52, 0x52, 0x92, 0xA2},   // Ins
    {0x53, 0x53, 0x93, 0xA3},   // Del
    {0, 0x0F, 0x94, 0xA5},      // Tab (plain Tab is the character 9)
};

// One terminal sequence after ESC: its introducer ('[' CSI, 'O' SS3, 'L' the Linux console's
// CSI [), its first number (1 when absent), its final byte.
struct Sequence {
  char intro;
  int number;
  char final;
  Key key;
  uint8_t mods;
  uint8_t ch;  // a key with a character (the application keypad), else 0
};

constexpr Sequence sequences[] = {
    {'[', 1, 'A', key_up, 0, 0},
    {'[', 1, 'B', key_down, 0, 0},
    {'[', 1, 'C', key_right, 0, 0},
    {'[', 1, 'D', key_left, 0, 0},
    {'[', 1, 'H', key_home, 0, 0},
    {'[', 1, 'F', key_end, 0, 0},
    {'[', 1, 'P', key_f1, 0, 0},
    {'[', 1, 'Q', key_f2, 0, 0},
    {'[', 1, 'R', key_f3, 0, 0},
    {'[', 1, 'S', key_f4, 0, 0},
    {'[', 1, 'Z', key_tab, mod_shift, 0},
    {'[', 1, 'a', key_up, mod_shift, 0},     // rxvt
    {'[', 1, 'b', key_down, mod_shift, 0},
    {'[', 1, 'c', key_right, mod_shift, 0},
    {'[', 1, 'd', key_left, mod_shift, 0},
    {'[', 1, '~', key_home, 0, 0},           // vt220, Linux console
    {'[', 2, '~', key_insert, 0, 0},
    {'[', 3, '~', key_delete, 0, 0},
    {'[', 4, '~', key_end, 0, 0},
    {'[', 5, '~', key_page_up, 0, 0},
    {'[', 6, '~', key_page_down, 0, 0},
    {'[', 7, '~', key_home, 0, 0},           // rxvt
    {'[', 8, '~', key_end, 0, 0},
    {'[', 11, '~', key_f1, 0, 0},            // vt and rxvt F1-F4
    {'[', 12, '~', key_f2, 0, 0},
    {'[', 13, '~', key_f3, 0, 0},
    {'[', 14, '~', key_f4, 0, 0},
    {'[', 15, '~', key_f5, 0, 0},
    {'[', 17, '~', key_f6, 0, 0},
    {'[', 18, '~', key_f7, 0, 0},
    {'[', 19, '~', key_f8, 0, 0},
    {'[', 20, '~', key_f9, 0, 0},
    {'[', 21, '~', key_f10, 0, 0},
    {'[', 23, '~', key_f11, 0, 0},
    {'[', 24, '~', key_f12, 0, 0},
    {'[', 25, '~', key_f3, mod_shift, 0},    // Linux console and rxvt: Shift-F3 to F10
    {'[', 26, '~', key_f4, mod_shift, 0},
    {'[', 28, '~', key_f5, mod_shift, 0},
    {'[', 29, '~', key_f6, mod_shift, 0},
    {'[', 31, '~', key_f7, mod_shift, 0},
    {'[', 32, '~', key_f8, mod_shift, 0},
    {'[', 33, '~', key_f9, mod_shift, 0},
    {'[', 34, '~', key_f10, mod_shift, 0},
    {'L', 1, 'A', key_f1, 0, 0},             // Linux console CSI [ A-E
    {'L', 1, 'B', key_f2, 0, 0},
    {'L', 1, 'C', key_f3, 0, 0},
    {'L', 1, 'D', key_f4, 0, 0},
    {'L', 1, 'E', key_f5, 0, 0},
    {'O', 1, 'A', key_up, 0, 0},             // application cursor keys
    {'O', 1, 'B', key_down, 0, 0},
    {'O', 1, 'C', key_right, 0, 0},
    {'O', 1, 'D', key_left, 0, 0},
    {'O', 1, 'H', key_home, 0, 0},
    {'O', 1, 'F', key_end, 0, 0},
    {'O', 1, 'P', key_f1, 0, 0},
    {'O', 1, 'Q', key_f2, 0, 0},
    {'O', 1, 'R', key_f3, 0, 0},
    {'O', 1, 'S', key_f4, 0, 0},
    {'O', 1, 'a', key_up, mod_ctrl, 0},      // rxvt
    {'O', 1, 'b', key_down, mod_ctrl, 0},
    {'O', 1, 'c', key_right, mod_ctrl, 0},
    {'O', 1, 'd', key_left, mod_ctrl, 0},
    {'O', 1, 'M', no_key, 0, 13},            // application keypad
    {'O', 1, 'j', no_key, 0, '*'},
    {'O', 1, 'k', no_key, 0, '+'},
    {'O', 1, 'm', no_key, 0, '-'},
    {'O', 1, 'n', no_key, 0, '.'},
    {'O', 1, 'o', no_key, 0, '/'},
    {'O', 1, 'p', no_key, 0, '0'},
    {'O', 1, 'q', no_key, 0, '1'},
    {'O', 1, 'r', no_key, 0, '2'},
    {'O', 1, 's', no_key, 0, '3'},
    {'O', 1, 't', no_key, 0, '4'},
    {'O', 1, 'u', no_key, 0, '5'},
    {'O', 1, 'v', no_key, 0, '6'},
    {'O', 1, 'w', no_key, 0, '7'},
    {'O', 1, 'x', no_key, 0, '8'},
    {'O', 1, 'y', no_key, 0, '9'},
};

// Alt+key scan codes by the unshifted US key the byte comes from; 0 where the PC has none.
uint8_t alt_scan(uint8_t b) {
  static constexpr char shifted[] = "!@#$%^&*()_+{}:\"~|<>?";
  static constexpr char unshifted[] = "1234567890-=[];'`\\,./";
  for (int i = 0; shifted[i] != 0; ++i)
    if (b == static_cast<uint8_t>(shifted[i])) b = static_cast<uint8_t>(unshifted[i]);
  b = runtime::ascii_lower(b);
  static constexpr char rows[] = "qwertyuiop[]";  // 0x10-0x1B
  for (int i = 0; rows[i] != 0; ++i)
    if (b == static_cast<uint8_t>(rows[i])) return static_cast<uint8_t>(0x10 + i);
  static constexpr char home_row[] = "asdfghjkl;'`";  // 0x1E-0x29
  for (int i = 0; home_row[i] != 0; ++i)
    if (b == static_cast<uint8_t>(home_row[i])) return static_cast<uint8_t>(0x1E + i);
  static constexpr char bottom_row[] = "\\zxcvbnm,./";  // 0x2B-0x35
  for (int i = 0; bottom_row[i] != 0; ++i)
    if (b == static_cast<uint8_t>(bottom_row[i])) return static_cast<uint8_t>(0x2B + i);
  static constexpr char digits[] = "1234567890-=";  // 0x78-0x83
  for (int i = 0; digits[i] != 0; ++i)
    if (b == static_cast<uint8_t>(digits[i])) return static_cast<uint8_t>(0x78 + i);
  switch (b) {
    case 127: case 8: return 0x0E;  // Alt-Backspace
    case 13: return 0x1C;           // Alt-Enter
    case 9: return 0xA5;            // Alt-Tab
    default: return 0;
  }
}

// The scan code of key with the modifiers, 0 when the PC has none (Ctrl and Alt together).
uint8_t scan_for(Key key, uint8_t mods) {
  const PcKey& k = pc_keys[key];
  if ((mods & mod_ctrl) && (mods & mod_alt)) return 0;
  if (mods & mod_ctrl) return k.ctrl;
  if (mods & mod_alt) return k.alt;
  if (mods & mod_shift) return k.shift;
  return k.plain;
}

// What reading a sequence came to.
enum Outcome { got_key, swallowed, ended, bare };

// Reads a sequence after its introducer and looks it up. Returns got_key with *ch/*scan set,
// swallowed for a sequence without a PC key, ended with *status from the read, or bare when
// nothing followed the introducer (it was an Alt key).
Outcome read_sequence(Source& src, char intro, uint8_t alt, uint8_t* ch, uint8_t* scan,
                      int* status) {
  int params[2] = {-1, -1};
  int count = 0;
  char final = 0;
  bool foreign = false;  // private markers or intermediates: a report or a mode, not a key
  for (int length = 0;; ++length) {
    int b = next(src, escape_wait_ms);
    if (b == input_timeout || (b == input_end && length == 0)) return length == 0 ? bare : swallowed;
    if (b < 0) {
      *status = b;
      return ended;
    }
    if (intro == '[' && length == 0 && b == '[') {
      intro = 'L';
      continue;
    }
    if (b < 0x20 || b == 0x7F) {
      // Not part of any key sequence: the partial sequence is dropped, the byte is a key.
      give_back(src, static_cast<uint8_t>(b));
      return swallowed;
    }
    if (intro == 'L') {
      final = static_cast<char>(b);
      break;
    }
    if (b >= '0' && b <= '9') {
      if (count == 0) count = 1;
      int& p = params[count - 1];
      if (p < 0) p = 0;
      if (p < 10000) p = p * 10 + (b - '0');
      continue;
    }
    if (b == ';') {
      if (count == 0) count = 1;
      if (count < 2) ++count;
      continue;
    }
    // rxvt ends its editing and function keys with $ (an intermediate byte elsewhere).
    if ((b >= 0x40 && b <= 0x7E) || b == '$') {
      final = static_cast<char>(b);
      break;
    }
    foreign = true;
  }
  if (foreign) return swallowed;
  int number = params[0] < 0 ? 1 : params[0];
  int modifier = params[1] < 0 ? 1 : params[1];
  // In SS3 forms such as ESC O 2 P the lone number is the modifier.
  if (intro == 'O' && params[0] >= 0 && params[1] < 0) {
    modifier = params[0];
    number = 1;
  }
  uint8_t mods = alt;
  switch (final) {
    case '$': mods |= mod_shift; final = '~'; break;
    case '^': mods |= mod_ctrl; final = '~'; break;
    case '@': mods |= mod_ctrl | mod_shift; final = '~'; break;
    default: break;
  }
  if (modifier >= 2 && modifier <= 16) {
    int m = modifier - 1;
    if (m & 1) mods |= mod_shift;
    if (m & (2 | 8)) mods |= mod_alt;
    if (m & 4) mods |= mod_ctrl;
  } else if (modifier != 1) {
    return swallowed;
  }
  for (const Sequence& q : sequences) {
    if (q.intro != intro || q.number != number || q.final != final) continue;
    if (q.ch != 0) {
      if (mods != 0) return swallowed;
      *ch = q.ch;
      return got_key;
    }
    uint8_t code = scan_for(q.key, mods | q.mods);
    if (code == 0) return swallowed;
    *ch = 0;
    *scan = code;
    return got_key;
  }
  return swallowed;
}

// After ESC: a sequence, an Alt key, or ESC alone. Returns as decode_key; *again set when
// the bytes were swallowed and another key must be read.
int after_escape(Source& src, uint8_t* ch, uint8_t* scan, bool* again) {
  int b = next(src, escape_wait_ms);
  if (b == input_timeout || b == input_end) {
    // ESC alone; an end of input right after it shows at the next read.
    *ch = 27;
    return 0;
  }
  if (b < 0) return b;
  uint8_t alt = 0;
  if (b == 27) {
    // ESC ESC [ ... is a key with Alt on some terminals; ESC ESC alone is two ESC keys.
    int c = next(src, escape_wait_ms);
    if (c == '[' || c == 'O') {
      alt = mod_alt;
      b = c;
    } else {
      if (c == input_interrupted) return c;
      if (c >= 0) give_back(src, static_cast<uint8_t>(c));
      give_back(src, 27);
      *ch = 27;
      return 0;
    }
  }
  if (b == '[' || b == 'O') {
    int status = 0;
    switch (read_sequence(src, static_cast<char>(b), alt, ch, scan, &status)) {
      case got_key: return 0;
      case ended: return status;
      case swallowed: *again = true; return 0;
      case bare: break;
    }
  }
  if (b == ' ') {
    *ch = ' ';  // Alt-Space gives the space on a PC
    return 0;
  }
  uint8_t code = alt_scan(static_cast<uint8_t>(b));
  if (code != 0) {
    *ch = 0;
    *scan = code;
    return 0;
  }
  give_back(src, static_cast<uint8_t>(b));
  *ch = 27;
  return 0;
}

}  // namespace

void keys_reset(KeyInput& in) { in = KeyInput{}; }

void keys_append(KeyInput& in, const uint8_t* bytes, int n) {
  int room = ahead_limit - in.ahead_count;
  if (n > room) n = room < 0 ? 0 : room;
  std::memcpy(in.ahead + in.ahead_count, bytes, static_cast<size_t>(n));
  in.ahead_count += n;
}

int keys_fill(KeyInput& in, ReadInput read, int wait_ms) {
  uint8_t got[sizeof in.ahead];
  int r = read(got, static_cast<int>(sizeof got), wait_ms);
  if (r > 0) keys_append(in, got, r);
  return r;
}

bool keys_break_waiting(const KeyInput& in) {
  return std::memchr(in.ahead, 3, static_cast<size_t>(in.ahead_count)) != nullptr;
}

int decode_key(KeyInput& in, ReadInput read, uint8_t* ch, uint8_t* scan) {
  Source src{in, read};
  for (;;) {
    int b = next(src, -1);
    if (b == input_timeout) continue;
    if (b < 0) return b;
    *scan = 0;
    if (b != 27) {
      // The Backspace key sends DEL on most terminals; a PC gives 8.
      *ch = b == 127 ? 8 : static_cast<uint8_t>(b);
      return 0;
    }
    bool again = false;
    int r = after_escape(src, ch, scan, &again);
    if (!again) return r;
  }
}

}  // namespace console
