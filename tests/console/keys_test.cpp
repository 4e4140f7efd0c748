// Terminal key sequences to PC keys, through a scripted byte source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/device.h"
#include "console/keys.h"

namespace {

// The script: bytes, with '\xFE' standing for a gap longer than the key wait and '\xFD' for a
// signal arriving. At its end input ends.
constexpr char gap = '\xFE';
constexpr char signal_mark = '\xFD';

std::string script;
size_t script_pos = 0;
std::vector<int> waits;  // wait_ms of each request

int scripted_byte(int wait_ms) {
  waits.push_back(wait_ms);
  while (script_pos < script.size()) {
    char b = script[script_pos];
    if (b == gap) {
      ++script_pos;
      if (wait_ms >= 0) return console::input_timeout;
      continue;  // a blocking read sits through the gap
    }
    ++script_pos;
    if (b == signal_mark) return console::input_interrupted;
    return static_cast<uint8_t>(b);
  }
  return console::input_end;
}

// The script as a Terminal::read, one byte at a time as a slow typist gives them.
int scripted_read(uint8_t* bytes, int, int wait_ms) {
  int b = scripted_byte(wait_ms);
  if (b < 0) return b;
  bytes[0] = static_cast<uint8_t>(b);
  return 1;
}

struct Key {
  int ch, scan;
  bool operator==(const Key&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Key& k) {
  return os << "(" << k.ch << ", 0x" << std::hex << k.scan << std::dec << ")";
}

// Decodes the whole script into keys; the last entry is the status that ended it.
std::vector<Key> decode_all(const std::string& bytes, int* end_status) {
  script = bytes;
  script_pos = 0;
  waits.clear();
  std::vector<Key> keys;
  console::KeyInput input{};
  for (int guard = 0; guard < 100; ++guard) {
    uint8_t ch = 0xAA, scan = 0xAA;
    int r = console::decode_key(input, scripted_read, &ch, &scan);
    if (r != 0) {
      *end_status = r;
      return keys;
    }
    keys.push_back({ch, ch == 0 ? scan : 0});
  }
  ADD_FAILURE() << "no end of input";
  return keys;
}

std::vector<Key> decode_all(const std::string& bytes) {
  int status = 0;
  std::vector<Key> keys = decode_all(bytes, &status);
  EXPECT_EQ(status, console::input_end);
  return keys;
}

Key scan(int code) { return {0, code}; }
Key chr(int ch) { return {ch, 0}; }

struct SequenceCase {
  const char* bytes;
  Key key;
};

// Each sequence followed by 'z', so a sequence that leaks or eats a byte shows.
TEST(DecodeKey, TerminalSequencesGivePcScanCodes) {
  const SequenceCase cases[] = {
      // xterm cursor keys, normal and application mode
      {"\x1b[A", scan(0x48)}, {"\x1b[B", scan(0x50)}, {"\x1b[C", scan(0x4D)}, {"\x1b[D", scan(0x4B)},
      {"\x1bOA", scan(0x48)}, {"\x1bOB", scan(0x50)}, {"\x1bOC", scan(0x4D)}, {"\x1bOD", scan(0x4B)},
      {"\x1b[H", scan(0x47)}, {"\x1b[F", scan(0x4F)}, {"\x1bOH", scan(0x47)}, {"\x1bOF", scan(0x4F)},
      // vt220 / Linux console editing keys, rxvt Home/End
      {"\x1b[1~", scan(0x47)}, {"\x1b[4~", scan(0x4F)}, {"\x1b[7~", scan(0x47)}, {"\x1b[8~", scan(0x4F)},
      {"\x1b[2~", scan(0x52)}, {"\x1b[3~", scan(0x53)}, {"\x1b[5~", scan(0x49)}, {"\x1b[6~", scan(0x51)},
      // function keys: xterm SS3 F1-F4, vt F1-F12, Linux console F1-F5
      {"\x1bOP", scan(0x3B)}, {"\x1bOQ", scan(0x3C)}, {"\x1bOR", scan(0x3D)}, {"\x1bOS", scan(0x3E)},
      {"\x1b[11~", scan(0x3B)}, {"\x1b[12~", scan(0x3C)}, {"\x1b[13~", scan(0x3D)},
      {"\x1b[14~", scan(0x3E)}, {"\x1b[15~", scan(0x3F)}, {"\x1b[17~", scan(0x40)},
      {"\x1b[18~", scan(0x41)}, {"\x1b[19~", scan(0x42)}, {"\x1b[20~", scan(0x43)},
      {"\x1b[21~", scan(0x44)}, {"\x1b[23~", scan(0x85)}, {"\x1b[24~", scan(0x86)},
      {"\x1b[[A", scan(0x3B)}, {"\x1b[[B", scan(0x3C)}, {"\x1b[[C", scan(0x3D)},
      {"\x1b[[D", scan(0x3E)}, {"\x1b[[E", scan(0x3F)},
      // xterm modifiers: 2 Shift, 3 Alt, 5 Ctrl, 6 Ctrl+Shift, 9 Meta
      {"\x1b[1;2P", scan(0x54)}, {"\x1b[1;5P", scan(0x5E)}, {"\x1b[1;3P", scan(0x68)},
      {"\x1b[15;2~", scan(0x58)}, {"\x1b[21;5~", scan(0x67)}, {"\x1b[21;3~", scan(0x71)},
      {"\x1b[23;2~", scan(0x87)}, {"\x1b[24;2~", scan(0x88)}, {"\x1b[23;5~", scan(0x89)},
      {"\x1b[24;5~", scan(0x8A)}, {"\x1b[23;3~", scan(0x8B)}, {"\x1b[24;3~", scan(0x8C)},
      {"\x1b[1;5D", scan(0x73)}, {"\x1b[1;5C", scan(0x74)}, {"\x1b[1;5A", scan(0x8D)},
      {"\x1b[1;5B", scan(0x91)}, {"\x1b[1;5H", scan(0x77)}, {"\x1b[1;5F", scan(0x75)},
      {"\x1b[5;5~", scan(0x84)}, {"\x1b[6;5~", scan(0x76)}, {"\x1b[2;5~", scan(0x92)},
      {"\x1b[3;5~", scan(0x93)}, {"\x1b[1;6D", scan(0x73)}, {"\x1b[1;2A", scan(0x48)},
      {"\x1b[1;3A", scan(0x98)}, {"\x1b[1;3B", scan(0xA0)}, {"\x1b[1;3D", scan(0x9B)},
      {"\x1b[1;3C", scan(0x9D)}, {"\x1b[1;9H", scan(0x97)}, {"\x1b[3;3~", scan(0xA3)},
      {"\x1bO2P", scan(0x54)}, {"\x1bO5Q", scan(0x5F)}, {"\x1b[Z", scan(0x0F)},
      // rxvt: $ Shift, ^ Ctrl, Shift arrows, Ctrl arrows, Shift-F3 to F10 as 25~ to 34~
      {"\x1b[11^", scan(0x5E)}, {"\x1b[5^", scan(0x84)}, {"\x1b[2$", scan(0x52)},
      {"\x1b[a", scan(0x48)}, {"\x1bOd", scan(0x73)}, {"\x1bOc", scan(0x74)},
      {"\x1b[25~", scan(0x56)}, {"\x1b[34~", scan(0x5D)},
      // Alt by a leading ESC
      {"\x1b\x1b[A", scan(0x98)}, {"\x1b\x1bOP", scan(0x68)},
      {"\x1b" "a", scan(0x1E)}, {"\x1bq", scan(0x10)}, {"\x1bz", scan(0x2C)}, {"\x1bm", scan(0x32)},
      {"\x1bL", scan(0x26)}, {"\x1bP", scan(0x19)}, {"\x1b" "1", scan(0x78)}, {"\x1b" "0", scan(0x81)},
      {"\x1b-", scan(0x82)}, {"\x1b=", scan(0x83)}, {"\x1b!", scan(0x78)}, {"\x1b\x7f", scan(0x0E)},
      {"\x1b\r", scan(0x1C)}, {"\x1b ", chr(' ')},
      // application keypad
      {"\x1bOM", chr(13)}, {"\x1bOq", chr('1')},
  };
  for (const SequenceCase& c : cases) {
    std::vector<Key> keys = decode_all(std::string(c.bytes) + "z");
    std::vector<Key> expected = {c.key, chr('z')};
    EXPECT_EQ(keys, expected) << "sequence ESC" << (c.bytes + 1);
  }
}

TEST(DecodeKey, PlainBytes) {
  EXPECT_EQ(decode_all("\x03"), std::vector<Key>{chr(3)}) << "Ctrl-C is byte 3";
  EXPECT_EQ(decode_all("\r"), std::vector<Key>{chr(13)});
  EXPECT_EQ(decode_all("\x7f\b"), (std::vector<Key>{chr(8), chr(8)})) << "Backspace as DOS 8";
  EXPECT_EQ(decode_all("Yn\x82\xdb"), (std::vector<Key>{chr('Y'), chr('n'), chr(0x82), chr(0xDB)}));
  EXPECT_EQ(decode_all("\t\x1a"), (std::vector<Key>{chr(9), chr(26)}));
}

TEST(DecodeKey, LoneEscapeAfterAShortWait) {
  std::vector<Key> keys = decode_all(std::string("\x1b") + gap + "y");
  EXPECT_EQ(keys, (std::vector<Key>{chr(27), chr('y')}));
  ASSERT_GE(waits.size(), 2u);
  EXPECT_EQ(waits[0], -1) << "the first byte is waited for without limit";
  EXPECT_GE(waits[1], 30);
  EXPECT_LE(waits[1], 50);
  // At the end of input too, and twice in a row.
  EXPECT_EQ(decode_all("\x1b"), std::vector<Key>{chr(27)});
  EXPECT_EQ(decode_all(std::string("\x1b\x1b") + gap), (std::vector<Key>{chr(27), chr(27)}));
}

TEST(DecodeKey, EscapeThenAByteWithoutAltMeaningKeepsTheByte) {
  EXPECT_EQ(decode_all("\x1b\x03"), (std::vector<Key>{chr(27), chr(3)}));
  EXPECT_EQ(decode_all("\x1b\xe9z"), (std::vector<Key>{chr(27), chr(0xE9), chr('z')}));
  EXPECT_EQ(decode_all("\x1b\x1bq"), (std::vector<Key>{chr(27), scan(0x10)}));
}

TEST(DecodeKey, AltAndBracketAloneAreAltKeys) {
  EXPECT_EQ(decode_all(std::string("\x1b[") + gap + "z"), (std::vector<Key>{scan(0x1A), chr('z')}));
  EXPECT_EQ(decode_all(std::string("\x1bO") + gap + "z"), (std::vector<Key>{scan(0x18), chr('z')}));
}

TEST(DecodeKey, UnknownOrUnmappedSequencesAreSwallowedWhole) {
  const char* cases[] = {
      "\x1b[99~",        // no such key
      "\x1b[1;7A",       // Ctrl+Alt+Up: no PC code
      "\x1b[200~",       // bracketed paste start
      "\x1b[27;5;13~",   // xterm modifyOtherKeys
      "\x1b[97;5u",      // CSI u
      "\x1b[?1;2c",      // a terminal report
      "\x1b[E",          // keypad 5
      "\x1bO5j",         // a keypad character with a modifier
      "\x1b[1;7Z",
  };
  for (const char* c : cases) {
    const std::string bytes = c;
    EXPECT_EQ(decode_all(bytes + "z"), std::vector<Key>{chr('z')}) << "ESC" << (c + 1);
  }
}

TEST(DecodeKey, ASequenceCutShortIsDroppedAndControlBytesSurvive) {
  EXPECT_EQ(decode_all(std::string("\x1b[1;") + gap + "z"), std::vector<Key>{chr('z')});
  EXPECT_EQ(decode_all("\x1b[1\x03z"), (std::vector<Key>{chr(3), chr('z')}));
  EXPECT_EQ(decode_all("\x1b[\x1b[B"), (std::vector<Key>{scan(0x50)}));
}

TEST(DecodeKey, EndAndSignalsArePassedOn) {
  int status = 0;
  std::vector<Key> keys = decode_all("a\x1b[1", &status);
  EXPECT_EQ(keys, std::vector<Key>{chr('a')});
  EXPECT_EQ(status, console::input_end) << "end of input inside a sequence";
  keys = decode_all(std::string("b") + signal_mark, &status);
  EXPECT_EQ(keys, std::vector<Key>{chr('b')});
  EXPECT_EQ(status, console::input_interrupted);
  keys = decode_all(std::string("\x1b[") + signal_mark, &status);
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(status, console::input_interrupted);
  keys = decode_all("", &status);
  EXPECT_EQ(status, console::input_end);
}

}  // namespace
