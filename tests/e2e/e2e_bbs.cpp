/*
 * Builds a small BBS on disk for the end-to-end tests, and the bytes and checks its state is
 * compared with after a run. make_bbs writes the files and keeps the same contents in the Bbs, so
 * a test can tell an untouched file from a changed one, and history_counted derives its expected
 * file from that copy. The caller records all pass through one 92-byte layout.
 */
#include "tests/e2e/e2e_bbs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "tests/support/bbs_fixture.h"

namespace e2e {

// An ASSERT returns from this function alone: after a failed mkdir no file is written, and the
// caller must look for the fatal failure itself.
void make_bbs(Bbs& b) {
  make_temp_dir(b.temp);
  b.main = std::string(b.temp.path) + "/RG";
  b.data = b.main + "/DATA";
  ASSERT_EQ(mkdir(b.main.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(b.data.c_str(), 0755), 0);
  b.renegade = testing_support::system_record(data_path, fixture_system_counter);
  b.history = testing_support::history_file(fixture_days, fixture_day_counter);
  b.laston = testing_support::laston_file(fixture_callers);
  b.setup = std::string(fixture_sysop) + "\r\n" + fixture_location + "\r\nthird line, never read\r\n";
  write_file(b.main + "/RENEGADE.DAT", b.renegade);
  write_file(b.main + "/TORVANE.CFG", b.setup);
  write_file(b.data + "/HISTORY.DAT", b.history);
  write_file(b.data + "/LASTON.DAT", b.laston);
}

void remove_bbs(Bbs& b) { remove_temp_dir(b.temp); }

// A length byte, then the text cut to capacity. Bytes after a shorter text stay as they were, so
// rec must already span the field.
static void put_string(std::string& rec, size_t offset, size_t capacity, const std::string& text) {
  std::string t = text.substr(0, capacity);
  rec[offset] = static_cast<char>(t.size());
  rec.replace(offset + 1, t.size(), t);
}

std::string caller_record(const std::string& name, const std::string& location, const std::string& time,
                          int day_of_week, int flag) {
  // Text fields end right before the next offset used: 4 + 1 + 36 = 41, 43 + 1 + 30 = 74, 74 + 1 +
  // 5 = 80, 80 + 1 + 8 = 89. The zero fill makes whole records comparable byte for byte.
  std::string rec(92, '\0');
  put_string(rec, 4, 36, name);
  rec[41] = 1;
  put_string(rec, 43, 30, location);
  put_string(rec, 74, 5, "LoCaL");
  put_string(rec, 80, 8, time);
  rec[89] = static_cast<char>(day_of_week);
  rec[91] = static_cast<char>(flag);
  return rec;
}

std::string kelpward_record(const std::string& time, int day_of_week) {
  return caller_record("|01(|09Renegade BBS|01)", "|01(|09Kelpward v0.05\xE1|01)", time, day_of_week, 1);
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  // Directory order is unspecified; sorting lets tests compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

Tree tree_of(const std::string& dir) {
  namespace fs = std::filesystem;
  Tree tree;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::string path = it->path().string();
    struct stat st {};
    // lstat, so a link is recorded as itself, not as its target.
    if (lstat(path.c_str(), &st) != 0) continue;
    std::string& e = tree[path.substr(dir.size())];
    // The modification time makes a rewrite with identical bytes count as a change too.
    e = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) +
        "." + std::to_string(st.st_mtim.tv_nsec) + "\n";
    if (S_ISREG(st.st_mode)) e += read_file(path);
    if (S_ISLNK(st.st_mode)) e += fs::read_symlink(it->path(), ec).string();
  }
  return tree;
}

std::string tree_difference(const Tree& before, const Tree& after) {
  std::string d;
  for (const auto& [path, entry] : before) {
    auto it = after.find(path);
    if (it == after.end()) d += "gone: " + path + "\n";
    else if (it->second != entry) d += "changed: " + path + "\n";
  }
  for (const auto& [path, entry] : after)
    if (before.count(path) == 0) d += "new: " + path + "\n";
  return d;
}

std::string history_counted(const Bbs& b, int n) {
  std::string h = b.history;
  // The last day's 45-byte record, counter at offset 21, low byte first: 300 (0x012C) is stored as
  // 2C 01.
  size_t at = (fixture_days - 1) * 45 + 21;
  uint16_t counter = static_cast<uint16_t>(fixture_day_counter + n);
  h[at] = static_cast<char>(counter & 0xFF);
  h[at + 1] = static_cast<char>(counter >> 8);
  return h;
}

std::string sunday_record(const std::string& sysop, const std::string& location) {
  return caller_record(sysop, location, "12:07a", 0, 0);
}

bool has_standard_message(const std::string& output) {
  static const std::regex message("Runtime error [0-9]{3} at [0-9A-F]{4}:[0-9A-F]{4}\\.");
  return std::regex_search(output, message);
}

RunPlan plan_for(const char* program, const std::string& dir, const char* fake_time, std::vector<KeyStep> steps) {
  RunPlan p;
  p.program = program_path(program);
  p.directory = dir;
  p.fake_time = fake_time;
  p.steps = std::move(steps);
  return p;
}

void expect_terminal_restored(const RunResult& r) {
  EXPECT_TRUE(same_settings(r.before, r.after))
      << "before: " << describe_settings(r.before) << "\nafter:  " << describe_settings(r.after);
  EXPECT_TRUE(r.pen_reset) << "colours or blink left set on the terminal";
  EXPECT_TRUE(r.scroll_region_reset) << "scroll region left set";
  // Searched in the whole output, so even a switch that was later undone fails.
  for (const char* alt : {"\x1b[?1049h", "\x1b[?1047h", "\x1b[?47h"})
    EXPECT_EQ(r.output.find(alt), std::string::npos) << "switched to the alternate screen";
}

}  // namespace e2e
