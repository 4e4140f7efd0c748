/*
 * Gives tests a scratch directory to fill and delete, and reads, writes and lists files. Setup and
 * writing report failure through gtest assertions, while cleanup, reading and listing carry on
 * quietly with what they got.
 */
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>


#include "testkit/portable.h"

// ASSERT_NE needs a void function, so the path comes back through dir; a failure ends this
// function, not the calling test.
void make_temp_dir(TempDir& dir) {
  std::error_code ec;
  std::string base = std::filesystem::temp_directory_path(ec).string();
  if (ec || base.empty()) base = "/tmp";
  std::snprintf(dir.path, sizeof dir.path, "%s/rgtest-XXXXXX", base.c_str());
  ASSERT_NE(runtime::make_temp_directory(dir.path), nullptr);
}

// Write bits first (on Windows: no read-only attribute), so everything can be removed.
void remove_temp_dir(TempDir& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir.path, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // Links are passed over because permissions follows them and could change a target outside the
    // tree. A directory gets its bits before increment descends into it.
    if (!it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::permissions(dir.path, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(dir.path, ec);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// A final CR LF adds no empty line: "a\r\n\r\nb" gives "a", "" and "b", but "a\r\n" only "a".
std::vector<std::string> crlf_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::vector<std::string> entries_named(const std::string& dir, const std::string& name) {
  auto folded = [](std::string t) {
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    std::string n = e.path().filename().string();
    if (folded(n) == folded(name)) names.push_back(n);
  }
  // Directory order is unspecified, so sorting gives callers a stable list to compare.
  std::sort(names.begin(), names.end());
  return names;
}
