// The DOS-name resolver where names are bytes: a tree copied from DOS byte for byte keeps the
// code page 437 bytes themselves, and a path in slashes alone is a host path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "runtime/dos_name.h"
#include "tests/support/temp_dir.h"

namespace {

struct DosNamesPosix : ::testing::Test {
  TempDir dir{};
  std::string t, saved;
  void SetUp() override {
    make_temp_dir(dir);
    t = dir.path;
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    saved = cwd;
    ASSERT_EQ(chdir(t.c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(saved.c_str()), 0);
    remove_temp_dir(dir);
  }
  std::pair<int, std::string> resolve(const std::string& name) {
    char out[runtime::host_path_max] = "untouched";
    int16_t code = runtime::resolve_dos_name(name.c_str(), false, out, sizeof out);
    return {code, code == 0 ? std::string(out) : std::string()};
  }
};

TEST_F(DosNamesPosix, RawBytesAndTheirUtf8BothMatchAndUtf8Wins) {
  ASSERT_EQ(mkdir("R\x8EW", 0755), 0);         // the byte as DOS wrote it
  write_file("R\x8EW/LASTON.DAT", "raw");
  ASSERT_EQ(mkdir("BOTH", 0755), 0);
  ASSERT_EQ(mkdir("BOTH/D\x8ETA", 0755), 0);
  ASSERT_EQ(mkdir("BOTH/D\xC3\x84TA", 0755), 0);  // and as UTF-8
  struct Case { const char* name; const char* path; } cases[] = {
      {"R\x8EW\\LASTON.DAT", "R\x8EW/LASTON.DAT"},
      {"r\x8Ew\\laston.dat", "R\x8EW/LASTON.DAT"},  // by the listing
      {"BOTH\\D\x8ETA\\..\\..\\R\x8EW\\LASTON.DAT", "BOTH/D\xC3\x84TA/../../R\x8EW/LASTON.DAT"},
  };
  for (const auto& c : cases) {
    auto [code, path] = resolve(c.name);
    EXPECT_EQ(code, 0) << c.name;
    EXPECT_EQ(path, c.path) << c.name;
  }
  // The search for a drive path finds it the same way.
  auto [code, path] = resolve("C:\\R\x8EW\\LASTON.DAT");
  ASSERT_EQ(code, 0);
  EXPECT_EQ(read_file(path), "raw");
  char out[runtime::host_path_max];
  ASSERT_EQ(runtime::resolve_dos_name("BOTH\\D\x8ETA\\new.dat", true, out, sizeof out), 0);
  EXPECT_EQ(std::string(out), "BOTH/D\xC3\x84TA/new.dat");
}

TEST_F(DosNamesPosix, SlashesAloneAreAHostPathButBackslashesNameAShare) {
  write_file("LASTON.DAT", "here");
  EXPECT_EQ(read_file(resolve("/" + t + "/laston.dat").second), "here");  // "//tmp/..." is "/tmp/..."
  EXPECT_EQ(resolve("\\\\" + t.substr(1) + "/laston.dat").first, 3);
  EXPECT_EQ(resolve("\\/" + t.substr(1) + "/laston.dat").first, 3);
}

}  // namespace
