/*
 * Builds the bytes of the BBS's files in memory and compares and decodes them for tests. Each
 * record is first filled with a pattern that depends on the byte's place, and for the repeated
 * records on the record number too; the fields that tests look at are then written over it, so the
 * fill has to come first. The result depends on the arguments alone, so a test can build the same
 * image again to compare.
 */
#include "tests/support/bbs_fixture.h"

namespace testing_support {

static void put_le(std::string& s, size_t offset, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s[offset + i] = static_cast<char>(v >> (8 * i));
}

std::string system_record(const std::string& data_path, uint32_t counter) {
  std::string r(9471, '\0');
  // As 7 is odd, the values repeat only after 256 bytes, so a copy shifted by less than that
  // shows.
  for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<char>(i * 7 + 3);
  // A length byte, then the characters: data_path may have at most 255.
  r[0] = static_cast<char>(data_path.size());
  r.replace(1, data_path.size(), data_path);
  put_le(r, 5902, counter, 4);
  return r;
}

std::string history_file(int days, uint16_t last_counter) {
  std::string h;
  for (int d = 0; d < days; ++d) {
    std::string r(45, '\0');
    for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<char>(d * 31 + i * 5 + 1);
    // For three days the counters are 100, 101 and last_counter, low byte first.
    put_le(r, 21, d == days - 1 ? last_counter : static_cast<uint32_t>(100 + d), 2);
    h += r;
  }
  return h;
}

std::string laston_record(int k) {
  std::string r(92, '\0');
  // In a byte, k * 13 is the same for k and k + 256; the last term keeps those records apart.
  for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<char>(k * 13 + i + (k >> 8) * 101);
  r[0] = static_cast<char>(k);
  r[1] = static_cast<char>(k >> 8);
  return r;
}

std::string laston_file(int n) {
  std::string s;
  for (int k = 0; k < n; ++k) s += laston_record(k);
  return s;
}

::testing::AssertionResult same_bytes(const std::string& now, const std::string& want) {
  if (now == want) return ::testing::AssertionSuccess();
  // When one string is the start of the other, p ends as the length of the shorter.
  size_t p = 0;
  while (p < now.size() && p < want.size() && now[p] == want[p]) ++p;
  return ::testing::AssertionFailure() << "size " << now.size() << " (expected " << want.size()
                                       << "), first difference at byte " << p;
}

uint32_t le32(const std::string& b, size_t o) {
  // Each byte goes through uint8_t because a plain char may be negative and would set the bits
  // above it; the top one is widened to unsigned before its shift so that it cannot run into a
  // sign bit.
  return static_cast<uint8_t>(b[o]) | static_cast<uint8_t>(b[o + 1]) << 8 | static_cast<uint8_t>(b[o + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[o + 3])) << 24;
}

uint16_t le16(const std::string& b, size_t o) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[o]) | static_cast<uint8_t>(b[o + 1]) << 8);
}

}  // namespace testing_support
