// Byte images of the BBS's files for tests, each byte distinct enough to show a misplaced copy.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace testing_support {

// A 9471-byte system record with this data path and system counter; the rest a pattern.
std::string system_record(const std::string& data_path, uint32_t counter);
// days records of 45 bytes; the last one's day counter is last_counter.
std::string history_file(int days, uint16_t last_counter);
// n last-caller records, record k filled with a pattern of k.
std::string laston_file(int n);
// The 92-byte record k of laston_file.
std::string laston_record(int k);

// Equal files, or where they part: whole-file dumps of 9 or 130 KB say nothing.
::testing::AssertionResult same_bytes(const std::string& now, const std::string& want);

uint32_t le32(const std::string& bytes, size_t offset);
uint16_t le16(const std::string& bytes, size_t offset);

}  // namespace testing_support
