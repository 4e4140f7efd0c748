// The data directory as both programs look it up: the data path joined to a data file's name,
// and the directory part of that name found by the DOS-name rules from the main directory.
#include "logon/data_directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "runtime/dos_name.h"
#include "runtime/file_ops.h"
#include "runtime/held_walk.h"
#include "runtime/io_codes.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/bbs_tree.h"

namespace {

struct DataDirectory : ::testing::Test {
  testing_support::BbsTree tree;  // RG entered, with an empty DATA
  void SetUp() override { ASSERT_EQ(tree.enter(), ""); }
  void TearDown() override { tree.leave(); }
};

// The directory part decides, in the main directory when the data path has none (or lacks its
// final backslash, which makes the data path part of the file's name); a name that cannot be
// made is told apart from a directory that is not there. The directory found is held.
TEST_F(DataDirectory, IsTheDirectoryPartOfTheJoinedName) {
  struct Case {
    std::string path;
    const char* file;
    int16_t code;
    std::string host_name;  // the joined name, as the host's text
    const char* directory;  // where it is, from the main directory; nullptr: none found
  } cases[] = {
      {"DATA\\", "history.dat", 0, "DATA\\history.dat", "DATA"},
      {"data\\", "laston.dat", 0, "data\\laston.dat", "DATA"},  // any case
      {"", "history.dat", 0, "history.dat", "."},
      {"DATA", "history.dat", 0, "DATAhistory.dat", "."},
      {"NONE\\", "history.dat", runtime::io_path_not_found, "NONE\\history.dat", nullptr},
      {std::string(245, 'p'), "history.dat", logon::data_file_unnamed, "", nullptr},
      {std::string("DA\0A\\", 5), "laston.dat", logon::data_file_unnamed, "", nullptr},
  };
  for (const Case& c : cases) {
    logon::SystemRecord system;
    std::string bytes = testing_support::system_record(c.path, 0);
    std::memcpy(system.bytes, bytes.data(), sizeof system.bytes);
    runtime::Text name{};
    char host_name[256] = "stale";
    char directory[runtime::host_path_max] = "stale";
    int held = -2;
    int16_t code = logon::look_up_data_directory(system, c.file, name, host_name, directory, sizeof directory, &held);
    EXPECT_EQ(code, c.code) << c.path.size();
    if (c.code == logon::data_file_unnamed) {
      EXPECT_EQ(name.length, 0) << c.path.size();
      continue;
    }
    EXPECT_EQ(std::string(name.view()), c.host_name);
    std::string host = host_name;
    for (char& ch : host)
      if (ch == '/') ch = '\\';
    EXPECT_EQ(host, c.host_name);
    if (c.directory == nullptr) continue;
    std::error_code ec;
    std::string found = directory[0] == '\0' ? "." : directory;
    EXPECT_TRUE(std::filesystem::equivalent(found, c.directory, ec)) << c.path << ": " << directory;
    if (std::strcmp(c.directory, ".") == 0) {
      EXPECT_EQ(held, runtime::at_current) << c.path;
    } else {
      EXPECT_GE(held, 0) << c.path;
      runtime::let_go(held);
    }
  }
}

}  // namespace
