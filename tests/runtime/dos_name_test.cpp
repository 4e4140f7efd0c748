#include "runtime/dos_name.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "runtime/file_ops.h"
#include "runtime/held_walk.h"
#include "runtime/io_codes.h"
#include "testkit/portable.h"
#include "tests/support/host_error_values.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_host.h"

namespace {

// A tree like a DOS install copied to Linux:
//   T/BBS/RENEGADE.DAT  T/BBS/DATA/LASTON.DAT  T/BBS/DATA/HISTORY.DAT
//   T/BBS/RG/DATA/LASTON.DAT (a stale copy, without HISTORY.DAT)
//   T/BBS/MIXED/Laston.dat and T/BBS/MIXED/LASTON.DAT and T/BBS/MIXED/laston.dat
struct DosNames : ::testing::Test {
  TempDir dir{};
  std::string t, saved;
  void SetUp() override {
    make_temp_dir(dir);
    t = dir.path;
    for (const char* d : {"/BBS", "/BBS/DATA", "/BBS/RG", "/BBS/RG/DATA", "/BBS/MIXED", "/BBS/NODE1"})
      runtime::make_directory((t + d).c_str());
    for (const char* f : {"/BBS/RENEGADE.DAT", "/BBS/DATA/LASTON.DAT", "/BBS/DATA/HISTORY.DAT",
                          "/BBS/RG/DATA/LASTON.DAT", "/BBS/MIXED/Laston.dat", "/BBS/MIXED/LASTON.DAT"})
      write_file(t + f, "x");
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    saved = cwd;
  }
  void TearDown() override {
    runtime::file_ops = runtime::host_file_ops;
    EXPECT_EQ(chdir(saved.c_str()), 0);
    remove_temp_dir(dir);
  }
  void cd(const std::string& sub) { ASSERT_EQ(chdir((t + sub).c_str()), 0); }
  // What the last resolve of this fixture met: the account it passed.
  static runtime::OpenAccount account;
  std::pair<int, std::string> resolve(const std::string& name, bool creating = false) {
    char out[runtime::host_path_max] = "untouched";
    int16_t code = runtime::resolve_dos_name(name.c_str(), creating, out, sizeof out, nullptr, &account);
    return {code, code == 0 ? std::string(out) : std::string()};
  }
};
runtime::OpenAccount DosNames::account;

// Whether a resolved path reaches the entry want names: the same file where it exists, else the
// same directory and the very name to create. Which file was found is what counts, not how its
// name is spelt, which differs where the file system ignores case.
::testing::AssertionResult same_entry(const std::string& got, const std::string& want) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(want, ec)) {
    if (fs::equivalent(got, want, ec)) return ::testing::AssertionSuccess();
  } else if (fs::path(got).filename() == fs::path(want).filename() &&
             fs::equivalent(fs::path(got).parent_path().empty() ? "." : fs::path(got).parent_path(),
                            fs::path(want).parent_path().empty() ? "." : fs::path(want).parent_path(), ec)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "\"" << got << "\" is not \"" << want << "\"";
}

TEST_F(DosNames, RelativeNames) {
  cd("/BBS");
  struct Case { const char* name; int code; std::string path; } cases[] = {
      {"renegade.dat", 0, "RENEGADE.DAT"},
      {"RENEGADE.DAT", 0, "RENEGADE.DAT"},
      {"data\\laston.dat", 0, "DATA/LASTON.DAT"},
      {"Data/History.Dat", 0, "DATA/HISTORY.DAT"},
      {"DATA\\missing.dat", 2, ""},
      {"NOWHERE\\laston.dat", 3, ""},
      {"renegade.dat\\laston.dat", 3, ""},  // a file on the way is no directory
      {"C:renegade.dat", 0, "RENEGADE.DAT"},  // drive-relative: the current directory
      {".\\DATA\\..\\renegade.dat", 0, "./DATA/../RENEGADE.DAT"},
  };
  for (const auto& c : cases) {
    auto [code, path] = resolve(c.name);
    EXPECT_EQ(code, c.code) << c.name;
    if (code == 0 && c.code == 0) {
      EXPECT_TRUE(same_entry(path, c.path)) << c.name;
    }
  }
}

TEST_F(DosNames, ExactCaseWinsElseTheFirstInByteOrder) {
  if (!testing_support::posix_host)
    GTEST_SKIP() << "names that differ only in case are one entry where case does not count";
  cd("/BBS/MIXED");
  write_file(t + "/BBS/MIXED/laston.dat", "x");
  EXPECT_EQ(resolve("laston.dat").second, "laston.dat");
  EXPECT_EQ(resolve("Laston.dat").second, "Laston.dat");
  EXPECT_EQ(resolve("LASTON.dat").second, "LASTON.DAT");  // "LASTON.DAT" < "Laston.dat" < "laston.dat"
}

TEST_F(DosNames, CreatingReusesAMatchOrKeepsTheAskedCase) {
  cd("/BBS");
  EXPECT_TRUE(same_entry(resolve("data\\laston.dat", true).second, "DATA/LASTON.DAT"));
  EXPECT_TRUE(same_entry(resolve("data\\new.dat", true).second, "DATA/new.dat"));
  EXPECT_EQ(resolve("gone\\new.dat", true).first, 3);
}

TEST_F(DosNames, DriveRootIsTheNearestAncestorHoldingTheDirectory) {
  // From BBS/NODE1, C:\BBS\DATA\ lies under T: BBS/NODE1 and BBS hold no BBS/DATA.
  cd("/BBS/NODE1");
  EXPECT_TRUE(same_entry(resolve("C:\\BBS\\DATA\\LASTON.DAT").second, t + "/BBS/DATA/LASTON.DAT"));
  EXPECT_TRUE(same_entry(resolve("c:\\bbs\\data\\history.dat").second, t + "/BBS/DATA/HISTORY.DAT"));
  EXPECT_TRUE(same_entry(resolve("\\BBS\\DATA\\history.dat").second, t + "/BBS/DATA/HISTORY.DAT"));
  // The directory part alone picks the root; the file is then looked up there only.
  cd("/BBS");
  EXPECT_TRUE(same_entry(resolve("C:\\DATA\\laston.dat").second, t + "/BBS/DATA/LASTON.DAT"));
}

TEST_F(DosNames, AFileAtTheDriveRootIsLookedUpInTheCurrentDirectory) {
  if (!testing_support::posix_host)
    GTEST_SKIP() << "C:\\ is the drive's own root on Windows, which always exists, so the path stands as it is";
  cd("/BBS");
  EXPECT_TRUE(same_entry(resolve("C:\\RENEGADE.DAT").second, t + "/BBS/RENEGADE.DAT"));
}

TEST_F(DosNames, AStaleCopyNearerTheCurrentDirectoryIsNeverPickedForOneFileOnly) {
  // From BBS, C:\RG\DATA\ is BBS/RG/DATA, which has LASTON.DAT but no HISTORY.DAT. Both names
  // must land in that one directory: history.dat is then missing, not taken from elsewhere.
  cd("/BBS");
  runtime::make_directory((t + "/RG").c_str());
  runtime::make_directory((t + "/RG/DATA").c_str());
  write_file(t + "/RG/DATA/HISTORY.DAT", "x");
  EXPECT_TRUE(same_entry(resolve("C:\\RG\\DATA\\laston.dat").second, t + "/BBS/RG/DATA/LASTON.DAT"));
  EXPECT_EQ(resolve("C:\\RG\\DATA\\history.dat").first, 2);
}

TEST_F(DosNames, NoAncestorHoldsTheDirectory) {
  cd("/BBS/DATA");
  EXPECT_EQ(resolve("C:\\NO\\SUCH\\laston.dat").first, 3);
  EXPECT_EQ(resolve("\\NO\\laston.dat", true).first, 3);
}

TEST_F(DosNames, AbsoluteHostPaths) {
  EXPECT_TRUE(same_entry(resolve(t + "/bbs/data/laston.dat").second, t + "/BBS/DATA/LASTON.DAT"));
  EXPECT_EQ(resolve(t + "/BBS/DATA/none.dat").first, 2);
  EXPECT_EQ(resolve(t + "/BBS/NONE/x.dat").first, 3);
}

TEST_F(DosNames, ADeviceByItsHostPath) {
  if (!testing_support::posix_host) GTEST_SKIP() << "/dev/null is a POSIX path";
  EXPECT_EQ(resolve("/dev/null").second, "/dev/null");
}

TEST_F(DosNames, ResultsThatDoNotFitArePathNotFound) {
  cd("/BBS");
  char small[8];
  EXPECT_EQ(runtime::resolve_dos_name("data\\laston.dat", false, small, sizeof small), 3);
  EXPECT_EQ(resolve(std::string(2000, 'a')).first, 3);
}

TEST_F(DosNames, ANameEndingInASeparatorNamesNoFile) {
  cd("/BBS");
  struct Case { const char* name; bool creating; int code; } cases[] = {
      {"DATA\\", false, 2}, {"data/", true, 2}, {"C:", false, 2},
      {"C:\\DATA\\", false, 2}, {"NOWHERE\\", false, 3}, {"C:\\NOWHERE\\", true, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve(c.name, c.creating).first, c.code) << c.name;
}

TEST_F(DosNames, CreatingUnderADriveRootLandsInTheDirectoryFound) {
  cd("/BBS/NODE1");
  EXPECT_TRUE(same_entry(resolve("C:\\bbs\\data\\laston.dat", true).second, t + "/BBS/DATA/LASTON.DAT"));
  EXPECT_TRUE(same_entry(resolve("\\BBS\\DATA\\New.Dat", true).second, t + "/BBS/DATA/New.Dat"));
}

// What a resolved name opens: the file's bytes, read through the file table (whose paths are
// the host's own: UTF-8 on Windows, so no narrow-string call of the test reads them otherwise).
std::string contents_at(const std::string& host_path) {
  int h = runtime::open_host_path(host_path.c_str(), runtime::open_read);
  if (h < 0) return "<open failed>";
  char b[64];
  long n = runtime::file_ops.read_at(h, b, sizeof b, 0);
  runtime::file_ops.close(h);
  return n < 0 ? "<read failed>" : std::string(b, static_cast<size_t>(n));
}

// A file at a path of UTF-8 components under the test's tree, made by wide calls on Windows.
void put_utf8(const std::string& base, const std::u8string& relative, const std::string& bytes) {
  namespace fs = std::filesystem;
  fs::path p = fs::path(base) / fs::path(relative);
  fs::create_directories(p.parent_path());
  // A stream opened by path: the library takes the path's own form (wide on Windows).
  std::ofstream f(p, std::ios::binary);
  ASSERT_TRUE(f.is_open()) << p.string();
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(f.good()) << p.string();
}

TEST_F(DosNames, DataPathBytesAreCodePage437) {
  // 0x8E is \u00C4 (A with diaeresis) in code page 437, but \u017D (Z with caron) in the ANSI
  // code page 1252: only the first directory is the BBS's.
  put_utf8(t, u8"BBS/D\u00C4TA/LASTON.DAT", "cp437");
  put_utf8(t, u8"BBS/D\u017DTA/LASTON.DAT", "ansi");
  put_utf8(t, u8"BBS/\u00C7\u00FC\u2591/HISTORY.DAT", "graphics");  // 0x80 0x81 0xB0
  cd("/BBS/NODE1");
  struct Case { const char* name; const char* bytes; } cases[] = {
      {"..\\D\x8ETA\\LASTON.DAT", "cp437"},
      {"..\\d\x8Eta\\laston.dat", "cp437"},         // found by the listing where case counts
      {"C:\\BBS\\D\x8ETA\\LASTON.DAT", "cp437"},    // by the search for the drive path
      {"\\BBS\\\x80\x81\xB0\\history.dat", "graphics"},
  };
  for (const auto& c : cases) {
    auto [code, path] = resolve(c.name);
    EXPECT_EQ(code, 0) << c.name;
    if (code == 0) {
      EXPECT_EQ(contents_at(path), c.bytes) << c.name << " gave " << path;
    }
  }
}

TEST_F(DosNames, AShareIsNeverARootedPathOnTheCurrentDrive) {
  // server/share/RG/DATA lies where the search for a drive path would find \server\share\RG\DATA\:
  // a share is no drive path, so it is not taken. No share of that name exists here (on Windows
  // no such server; POSIX has no shares): path not found.
  for (const char* d : {"/server", "/server/share", "/server/share/RG", "/server/share/RG/DATA"})
    runtime::make_directory((t + d).c_str());
  write_file(t + "/server/share/RG/DATA/LASTON.DAT", "wrong place");
  cd("/BBS");
  for (bool creating : {false, true}) {
    EXPECT_EQ(resolve("\\\\server\\share\\RG\\DATA\\LASTON.DAT", creating).first, 3) << creating;
    EXPECT_EQ(resolve("\\\\SERVER\\SHARE\\rg\\data\\laston.dat", creating).first, 3) << creating;
  }
  EXPECT_EQ(resolve("\\\\server\\LASTON.DAT").first, 3);  // a server without a share
  EXPECT_EQ(read_file(t + "/server/share/RG/DATA/LASTON.DAT"), "wrong place");
}

// The paths of the entries the walk holds, as it walks them: "DATA", "DATA/LASTON.DAT", and "."
// for the current directory. What the search upwards holds ("." and ".." from it) is named by
// the directory it is, as the host knows it.
std::map<int, std::string> held_paths;
std::string path_of(int at) {
  if (at == runtime::at_current) return ".";
  const std::string& walked = held_paths[at];
  bool dots = walked == "." || walked.find("..") != std::string::npos || walked.find("./") == 0 ||
              (walked.size() >= 2 && walked.compare(walked.size() - 2, 2, "/.") == 0);
  if (!dots) return walked;
  std::error_code ec;
  std::filesystem::path real = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(at), ec);
  return ec ? walked : real.string();
}
std::string path_in(int at, const char* name) {
  if (at == runtime::at_current) return name;
  std::string dir = path_of(at);
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}
int tracking_hold(int at, const char* name, runtime::EntryInfo* info) {
  int h = runtime::host_file_ops.hold(at, name, info);
  if (h >= 0) held_paths[h] = path_in(at, name);
  if (h >= 0) held_paths[h] = path_of(h);
  return h;
}

// Counts directory listings, so a test can see the resolver goes through the file table.
int listings = 0;
int counting_list_dir(int at, void (*each)(void*, const char*), void* ctx) {
  ++listings;
  return runtime::host_file_ops.list_dir(at, each, ctx);
}

TEST_F(DosNames, ExactNamesNeedNoListingAndOthersOnePerComponent) {
  if (!testing_support::posix_host)
    GTEST_SKIP() << "where case does not count every name is found without a listing";
  cd("/BBS");
  runtime::file_ops.list_dir = counting_list_dir;
  struct Case { const char* name; int listings; } cases[] = {
      {"DATA\\LASTON.DAT", 0}, {"data\\LASTON.DAT", 1}, {"data\\laston.dat", 2}, {"DATA\\gone.dat", 1},
  };
  for (const auto& c : cases) {
    listings = 0;
    resolve(c.name);
    EXPECT_EQ(listings, c.listings) << c.name;
  }
  runtime::file_ops.list_dir = runtime::host_file_ops.list_dir;
}

}  // namespace

namespace {

bool same_directory(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

// What a resolve met, as --check words it: the rule the name's form gives, the directory the walk
// began in, the one that holds the file, and each lookup that stopped a walk, with the component
// (as offsets into the name) and the directory it was looked for in.
TEST_F(DosNames, TheResolutionSaysByWhichRuleFromWhereAndWhatStoppedIt) {
  const runtime::NameResolution& r = account.found;
  cd("/BBS/NODE1");
  resolve("\\BBS\\DATA\\laston.dat");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.rule, runtime::rule_rooted);
  EXPECT_TRUE(r.searched);
  EXPECT_TRUE(same_directory(r.base, t)) << r.base;
  EXPECT_TRUE(same_directory(r.directory, t + "/BBS/DATA")) << r.directory;
  EXPECT_TRUE(same_entry(r.path, t + "/BBS/DATA/LASTON.DAT"));
  // The search met BBS missing under BBS/NODE1 first (after the drive's root, where there is one).
  ASSERT_GE(r.error_count, 2);
  const runtime::NameError& nearest = r.errors[testing_support::posix_host ? 0 : 1];
  EXPECT_EQ(nearest.code, runtime::io_path_not_found);
  EXPECT_EQ(nearest.fault, runtime::fault_missing);
  EXPECT_EQ(nearest.at, 1);
  EXPECT_EQ(nearest.length, 3);
  EXPECT_TRUE(same_directory(nearest.in, t + "/BBS/NODE1")) << nearest.in;

  resolve("C:\\BBS\\DATA\\history.dat");
  EXPECT_EQ(r.rule, runtime::rule_drive);
  EXPECT_TRUE(same_directory(r.base, t)) << r.base;

  cd("/BBS");
  struct Case {
    const char* name;
    int16_t code;
    runtime::NameFault fault;
    uint16_t at, length;
    const char* in;         // below t + "/BBS/", or "" for the current directory
    const char* directory;  // "" when the walk did not reach it
  } cases[] = {
      {"DATA\\missing.dat", 2, runtime::fault_missing, 5, 11, "DATA", "DATA"},
      {"NOWHERE\\laston.dat", 3, runtime::fault_missing, 0, 7, "", ""},
      {"renegade.dat\\laston.dat", 3, runtime::fault_not_directory, 0, 12, "", ""},
      {"DATA\\", 2, runtime::fault_missing, 5, 0, "DATA", "DATA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resolve(c.name).first, c.code);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.rule, runtime::rule_relative);
    EXPECT_FALSE(r.searched);
    EXPECT_STREQ(r.base, ".");
    EXPECT_STREQ(r.directory, c.directory);
    ASSERT_EQ(r.error_count, 1);
    EXPECT_EQ(r.errors[0].code, c.code);
    EXPECT_EQ(r.errors[0].fault, c.fault);
    EXPECT_EQ(r.errors[0].at, c.at);
    EXPECT_EQ(r.errors[0].length, c.length);
    EXPECT_STREQ(r.errors[0].in, c.in);
  }
  // Each resolve starts its record afresh.
  resolve("renegade.dat");
  EXPECT_EQ(r.error_count, 0);
  EXPECT_STREQ(r.directory, ".");
  EXPECT_TRUE(same_entry(r.path, "RENEGADE.DAT"));

  // The data directory alone, then a file looked up in it alone.
  size_t file_at = 0;
  char dir[runtime::host_path_max];
  cd("/BBS/NODE1");
  int held = runtime::at_current;
  EXPECT_EQ(runtime::resolve_dos_directory("C:\\BBS\\DATA\\x.dat", dir, sizeof dir, &file_at, &held, &account), 0);
  EXPECT_EQ(file_at, 12u);
  EXPECT_EQ(r.rule, runtime::rule_drive);
  EXPECT_TRUE(same_directory(r.directory, t + "/BBS/DATA")) << r.directory;
  char out[runtime::host_path_max];
  EXPECT_EQ(runtime::resolve_in_directory(dir, held, "none.dat", false, out, sizeof out, &account), 2);
  runtime::let_go(held);
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(same_directory(r.directory, t + "/BBS/DATA")) << r.directory;
  ASSERT_EQ(r.error_count, 1);
  EXPECT_EQ(r.errors[0].at, 0);
  EXPECT_EQ(r.errors[0].length, 8);
}

// Each component the walk looked at, found or not, in the order it looked, as offsets into the
// name asked; a search upwards keeps its last try's.
TEST_F(DosNames, TheResolutionKeepsEachComponentItLookedAt) {
  const runtime::NameResolution& r = account.found;
  struct Look {
    const char* part;
    bool found;
  };
  struct Case {
    const char* dir;
    const char* name;
    bool creating;
    std::vector<Look> looks;
  } cases[] = {
      {"/BBS", "data\\laston.dat", false, {{"data", true}, {"laston.dat", true}}},
      {"/BBS", "DATA\\NONE\\laston.dat", false, {{"DATA", true}, {"NONE", false}}},
      {"/BBS", "DATA\\new.dat", true, {{"DATA", true}, {"new.dat", false}}},
      {"/BBS", "RENEGADE.DAT\\x.dat", false, {{"RENEGADE.DAT", false}}},
      // Found at /BBS after BBS/NODE1 held no BBS: the try that found it is kept.
      {"/BBS/NODE1", "\\BBS\\DATA\\laston.dat", false, {{"BBS", true}, {"DATA", true}, {"laston.dat", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cd(c.dir);
    resolve(c.name, c.creating);
    ASSERT_EQ(r.step_count, static_cast<int>(c.looks.size()));
    for (size_t i = 0; i < c.looks.size(); ++i) {
      EXPECT_EQ(std::string(r.asked + r.steps[i].at, r.steps[i].length), c.looks[i].part) << i;
      EXPECT_EQ(r.steps[i].found, c.looks[i].found) << i;
    }
  }
  cd("/BBS");
  resolve("RENEGADE.DAT\\x.dat");
  EXPECT_EQ(r.steps[0].fault, runtime::fault_not_directory);
}

TEST_F(DosNames, HostPathsAndSharesByTheirOwnRules) {
  if (!testing_support::posix_host) GTEST_SKIP() << "on Windows a host path has a drive, and shares are the host's";
  const runtime::NameResolution& r = account.found;
  resolve(t + "/bbs/data/laston.dat");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.rule, runtime::rule_host_path);
  EXPECT_STREQ(r.base, "/");
  EXPECT_TRUE(same_directory(r.directory, t + "/BBS/DATA")) << r.directory;
  // A share in backslashes names nothing here: no base, no lookup made.
  EXPECT_EQ(resolve("\\\\server\\share\\laston.dat").first, 3);
  EXPECT_EQ(r.rule, runtime::rule_unc);
  EXPECT_STREQ(r.base, "");
  EXPECT_EQ(r.error_count, 0);
}

}  // namespace

namespace {

// One directory whose listing, or one path whose look, fails with a host error.
std::string failing_list, failing_kind;
int failing_error = 0;
int list_failing(int at, void (*each)(void*, const char*), void* ctx) {
  if (path_of(at) == failing_list) return -failing_error;
  return runtime::host_file_ops.list_dir(at, each, ctx);
}
int hold_failing(int at, const char* name, runtime::EntryInfo* info) {
  if (path_in(at, name) == failing_kind) return -failing_error;
  return tracking_hold(at, name, info);
}
int kind_failing(int at, const char* name) {
  if (path_in(at, name) == failing_kind) return -failing_error;
  return runtime::host_file_ops.kind(at, name);
}

// Only "no such entry" is an absence. An exact name absent from a directory that cannot be listed
// is unknown there: 5, also when creating, and in the search upwards when a match higher up would
// be taken (none anywhere: 3); any other failure of a look is its own code.
TEST_F(DosNames, ALookThatFailsIsNoAbsence) {
  if (!testing_support::posix_host)
    GTEST_SKIP() << "where case does not count every name is found without a listing";
  const int refused = testing_support::host_errors.access_denied;
  const int broken = testing_support::host_errors.device_fault;
  const int absent = testing_support::host_errors.no_such_entry;
  runtime::file_ops.list_dir = list_failing;
  runtime::file_ops.hold = hold_failing;
  runtime::file_ops.kind = kind_failing;
  struct Case {
    const char* cwd;
    const char* name;
    bool creating;
    std::string list, kind;  // what fails, below t
    int error;
    int code;
    const char* found;  // below t, when the code is 0
  } cases[] = {
      // The nearest directory cannot be listed: its rg may be the real RG.
      {"/BBS/NODE1", "C:\\rg\\data\\laston.dat", false, "/BBS/NODE1", "", refused, 5, ""},
      {"/BBS/NODE1", "C:\\rg\\data\\laston.dat", false, "", "", 0, 0, "/BBS/RG/DATA/LASTON.DAT"},
      {"/BBS/NODE1", "C:\\NONE\\DATA\\X.DAT", false, "/BBS/NODE1", "", refused, 3, ""},
      {"/BBS/NODE1", "C:\\rg\\data\\laston.dat", false, "/BBS/NODE1", "", broken, 162, ""},
      {"/BBS/NODE1", "C:\\RG\\DATA\\LASTON.DAT", false, "", "/BBS/NODE1/RG", broken, 162, ""},
      {"/BBS/NODE1", "C:\\RG\\DATA\\LASTON.DAT", false, "", "/BBS/NODE1/RG", absent, 0, "/BBS/RG/DATA/LASTON.DAT"},
      // A file in a directory that cannot be listed: unknown, so neither found nor made anew.
      {"/BBS/DATA", "laston.dat", false, ".", "", refused, 5, ""},
      {"/BBS/DATA", "laston.dat", true, ".", "", refused, 5, ""},
      {"/BBS/DATA", "none.dat", true, ".", "", refused, 5, ""},
      {"/BBS/DATA", "LASTON.DAT", true, ".", "", refused, 0, "/BBS/DATA/LASTON.DAT"},  // exact: no listing
      {"/BBS/DATA", "none.dat", true, ".", "", broken, 162, ""},
      {"/BBS/DATA", "none.dat", true, "", "", 0, 0, "/BBS/DATA/none.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cwd) + " " + c.name + (c.creating ? " creating" : ""));
    cd(c.cwd);
    failing_list = c.list.empty() || c.list == "." ? c.list : t + c.list;
    failing_kind = c.kind.empty() ? c.kind : t + c.kind;
    failing_error = c.error;
    auto [code, path] = resolve(c.name, c.creating);
    EXPECT_EQ(code, c.code);
    if (c.code == 0) {
      EXPECT_TRUE(same_entry(path, t + c.found)) << path;
    }
  }
}

// The record names what stopped the walk: a listing refused, or a look that failed, with its
// code and the directory it was met in.
TEST_F(DosNames, TheResolutionNamesARefusedListingAndAFailedLook) {
  if (!testing_support::posix_host)
    GTEST_SKIP() << "where case does not count every name is found without a listing";
  const runtime::NameResolution& r = account.found;
  runtime::file_ops.list_dir = list_failing;
  runtime::file_ops.hold = hold_failing;
  runtime::file_ops.kind = kind_failing;
  cd("/BBS");
  failing_list = "DATA";  // as the walk names it, below the current directory
  failing_kind = "";
  failing_error = testing_support::host_errors.access_denied;
  EXPECT_EQ(resolve("DATA\\laston.dat").first, 5);
  ASSERT_EQ(r.error_count, 1);
  EXPECT_EQ(r.errors[0].fault, runtime::fault_unlisted);
  EXPECT_EQ(r.errors[0].code, 5);
  EXPECT_STREQ(r.errors[0].in, "DATA");
  EXPECT_STREQ(r.directory, "DATA");
  failing_list = "";
  failing_kind = "DATA";
  failing_error = testing_support::host_errors.device_fault;
  EXPECT_EQ(resolve("DATA\\laston.dat").first, 162);
  ASSERT_EQ(r.error_count, 1);
  EXPECT_EQ(r.errors[0].fault, runtime::fault_look);
  EXPECT_EQ(r.errors[0].code, 162);
  EXPECT_EQ(r.errors[0].at, 0);
  EXPECT_EQ(r.errors[0].length, 4);
  EXPECT_STREQ(r.directory, "");
}

}  // namespace
