// The Windows file operations against the real file system (under wine in CI).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/file_ops.h"
#include "runtime/file_ops_windows.h"
#include "runtime/held_walk.h"
#include "runtime/host_access.h"
#include "runtime/link_rules.h"
#include "runtime/lock_wait.h"
#include "testkit/portable.h"
#include "tests/support/bbs_tree.h"
#include "tests/support/temp_dir.h"

namespace {

using runtime::host_file_ops;

using FileOpsWindows = testing_support::ScratchFilesTest;

constexpr int open_modes[] = {runtime::open_read, runtime::open_read_write, runtime::open_create};

std::wstring wide(const std::string& s) {
  wchar_t w[1024];
  MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, w, 1024);
  return w;
}

TEST_F(FileOpsWindows, ADirectoryIsRefusedInEveryMode) {
  for (int mode : open_modes) EXPECT_EQ(runtime::open_host_path(dir.path, mode), -ERROR_ACCESS_DENIED) << mode;
}

TEST_F(FileOpsWindows, TheReadOnlyAttributeRefusesWritingInEveryWriteMode) {
  write_file(path("ro"), "keep");
  ASSERT_TRUE(SetFileAttributesW(wide(path("ro")).c_str(), FILE_ATTRIBUTE_READONLY));
  for (int mode : {runtime::open_read_write, runtime::open_create})
    EXPECT_EQ(runtime::open_host_path(path("ro").c_str(), mode), -ERROR_ACCESS_DENIED) << mode;
  EXPECT_EQ(read_file(path("ro")), "keep");  // creating did not cut it
  int h = runtime::open_host_path(path("ro").c_str(), runtime::open_read);
  EXPECT_GE(h, 0);
  host_file_ops.close(h);
}

TEST_F(FileOpsWindows, OpenModesReadsAndWritesAtOffsets) {
  EXPECT_EQ(runtime::open_host_path(path("missing").c_str(), runtime::open_read), -ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(runtime::open_host_path(path("missing").c_str(), runtime::open_read_write), -ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(runtime::open_host_path(path("no/such/f").c_str(), runtime::open_create), -ERROR_PATH_NOT_FOUND);

  write_file(path("f"), "0123456789");
  int h = runtime::open_host_path(path("f").c_str(), runtime::open_read_write);
  ASSERT_GE(h, 0);
  char buf[8];
  EXPECT_EQ(host_file_ops.read_at(h, buf, 4, 8), 2);  // short at the end
  EXPECT_EQ(std::string(buf, 2), "89");
  EXPECT_EQ(host_file_ops.read_at(h, buf, 4, 10), 0);
  EXPECT_EQ(host_file_ops.read_at(h, buf, 4, 600), 0);
  EXPECT_EQ(host_file_ops.write_at(h, "AB", 2, 12), 2);  // past the end: the file grows
  EXPECT_EQ(host_file_ops.size(h), 14);
  EXPECT_EQ(host_file_ops.truncate(h, 3), 0);
  EXPECT_EQ(host_file_ops.close(h), 0);
  EXPECT_EQ(host_file_ops.close(h), -ERROR_INVALID_HANDLE);
  EXPECT_EQ(read_file(path("f")), "012");

  // Creating opens an existing file whole (the caller cuts it under the lock) and makes a missing
  // one without the read-only attribute.
  h = runtime::open_host_path(path("f").c_str(), runtime::open_create);
  ASSERT_GE(h, 0);
  EXPECT_EQ(host_file_ops.size(h), 3);
  host_file_ops.close(h);
  h = runtime::open_host_path(path("new").c_str(), runtime::open_create);
  ASSERT_GE(h, 0);
  EXPECT_EQ(host_file_ops.write_at(h, "n", 1, 0), 1);
  host_file_ops.close(h);
  EXPECT_EQ(read_file(path("new")), "n");
  EXPECT_EQ(GetFileAttributesW(wide(path("new")).c_str()) & FILE_ATTRIBUTE_READONLY, 0u);

  h = runtime::open_host_path(path("f").c_str(), runtime::open_read);
  EXPECT_LT(host_file_ops.write_at(h, "x", 1, 0), 0);  // opened for reading only
  host_file_ops.close(h);
}

// Another program (the BBS) opens the file as programs usually do, while a run holds it open
// and locked: it reads and writes every record, and may rename and delete the file.
TEST_F(FileOpsWindows, OthersKeepUsingTheFileWhileARunHoldsItLocked) {
  write_file(path("LASTON.DAT"), std::string(92 * 3, 'r'));
  int h = runtime::open_host_path(path("LASTON.DAT").c_str(), runtime::open_read_write);
  ASSERT_GE(h, 0);
  ASSERT_EQ(host_file_ops.try_lock(h), 0);
  HANDLE other = CreateFileW(wide(path("LASTON.DAT")).c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                             nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE) << GetLastError();
  char rec[92];
  DWORD n = 0;
  EXPECT_TRUE(ReadFile(other, rec, sizeof rec, &n, nullptr));
  EXPECT_EQ(n, sizeof rec);
  EXPECT_TRUE(WriteFile(other, "B", 1, &n, nullptr));
  CloseHandle(other);
  EXPECT_TRUE(MoveFileW(wide(path("LASTON.DAT")).c_str(), wide(path("LASTON.OLD")).c_str())) << GetLastError();
  EXPECT_EQ(host_file_ops.read_at(h, rec, 2, 92), 2);
  EXPECT_EQ(std::string(rec, 2), "Br");  // the run still reads the same file under its new name
  EXPECT_TRUE(DeleteFileW(wide(path("LASTON.OLD")).c_str())) << GetLastError();
  host_file_ops.close(h);
}

TEST_F(FileOpsWindows, KindsAndListingInUtf8) {
  write_file(path("A.DAT"), "");
  HANDLE made = CreateFileW(wide(path("\xC3\x84RGER.DAT")).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(made, INVALID_HANDLE_VALUE);  // a name outside ASCII, given in UTF-8
  CloseHandle(made);
  ASSERT_EQ(runtime::make_directory(path("SUB").c_str()), 0);
  EXPECT_EQ(host_file_ops.kind(runtime::at_current, path("A.DAT").c_str()), runtime::entry_file);
  EXPECT_EQ(host_file_ops.kind(runtime::at_current, path("a.dat").c_str()), runtime::entry_file);  // case does not count
  EXPECT_EQ(host_file_ops.kind(runtime::at_current, path("SUB").c_str()), runtime::entry_directory);
  EXPECT_EQ(host_file_ops.kind(runtime::at_current, path("none").c_str()), runtime::entry_none);
  EXPECT_EQ(host_file_ops.kind(runtime::at_current, path("none/x").c_str()), runtime::entry_none);

  std::vector<std::string> names;
  auto collect = [](void* ctx, const char* name) { static_cast<std::vector<std::string>*>(ctx)->push_back(name); };
  EXPECT_EQ(runtime::list_host_directory(dir.path, collect, &names), 0);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A.DAT", "SUB", "\xC3\x84RGER.DAT"}));  // no "." or ".."
  EXPECT_LT(runtime::list_host_directory(path("none").c_str(), collect, &names), 0);
}

// A link's owner is reported by what its SID is, and only the run's own account and the
// system's are trusted above the table.
TEST(FileOpsWindowsOwners, AnOwnerIsReportedByWhatItsSidIs) {
  struct Case {
    WELL_KNOWN_SID_TYPE sid;
    int kind;
    bool trusted;
  } cases[] = {{WinBuiltinAdministratorsSid, runtime::owner_administrators, true},
               {WinLocalSystemSid, runtime::owner_local_system, true},
               {WinBuiltinUsersSid, runtime::owner_another, false},
               {WinWorldSid, runtime::owner_another, false},
               {WinAnonymousSid, runtime::owner_another, false}};
  for (const Case& c : cases) {
    alignas(8) unsigned char sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    ASSERT_TRUE(CreateWellKnownSid(c.sid, nullptr, sid, &size)) << c.sid;
    EXPECT_EQ(runtime::owner_kind_of(sid), c.kind) << c.sid;
    EXPECT_EQ(runtime::owner_trusted(runtime::owner_kind_of(sid), 0, runtime::host_run_user()), c.trusted) << c.sid;
  }
  ASSERT_NE(runtime::run_account(), nullptr);
  EXPECT_EQ(runtime::owner_kind_of(runtime::run_account()), runtime::owner_run_user);
}

// One namer for every account: a link's owner and the run's own user in --check's facts read
// alike, "DOMAIN\name"; a SID the system cannot name is said to be unknown.
TEST(FileOpsWindowsOwners, AnAccountIsNamedByDomainAndName) {
  wchar_t user[256];
  DWORD n = 256;
  ASSERT_TRUE(GetUserNameW(user, &n));
  char utf8[256];
  WideCharToMultiByte(CP_UTF8, 0, user, -1, utf8, sizeof utf8, nullptr, nullptr);
  char named[80];
  runtime::name_account(runtime::run_account(), named, sizeof named);
  std::string got = named;
  std::string tail = std::string("\\") + utf8;
  ASSERT_GT(got.size(), tail.size()) << got;
  EXPECT_EQ(got.substr(got.size() - tail.size()), tail) << got;
  runtime::AccessFacts facts{};
  runtime::access_facts("NUL", facts);
  EXPECT_EQ(std::string(facts.user), got);

  alignas(8) unsigned char system[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof system;
  ASSERT_TRUE(CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &size));
  runtime::name_account(system, named, sizeof named);
  got = named;
  EXPECT_EQ(got.substr(got.find('\\') + 1), "SYSTEM") << got;

  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID nobody = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 5, 21, 11, 22, 33, 987654, 0, 0, 0, &nobody));
  runtime::name_account(nobody, named, sizeof named);
  EXPECT_STREQ(named, "an unknown account");
  FreeSid(nobody);
  runtime::name_account(nullptr, named, sizeof named);
  EXPECT_STREQ(named, "an unknown account");
}

// What is no link is none to read_link, NUL among it, and nothing there is the host's "no such
// entry"; the open takes the last component as itself, which an ordinary file and a device pass.
// (wine follows Unix links itself and makes no Windows ones, so the link paths run on Windows.)
TEST_F(FileOpsWindows, WhatIsNoLinkIsOpenedAsItIs) {
  write_file(path("A.DAT"), "abc");
  runtime::LinkInfo info{};
  EXPECT_EQ(host_file_ops.read_link(path("A.DAT").c_str(), &info), 0);
  EXPECT_EQ(host_file_ops.read_link("NUL", &info), 0);
  EXPECT_EQ(host_file_ops.read_link(path("none").c_str(), &info), -static_cast<int>(ERROR_FILE_NOT_FOUND));
  for (const char* name : {"A.DAT", "NUL"}) {
    int h = runtime::open_host_path(name[0] == 'N' ? name : path(name).c_str(), runtime::open_read_write);
    EXPECT_GE(h, 0) << name;
    if (h >= 0) {
      host_file_ops.close(h);
    }
  }
}

// A program holding the file without sharing it makes the open busy, not refused, in every mode;
// the wait above the table opens it once the hold ends, and gives up at its deadline.
TEST_F(FileOpsWindows, AnUnsharedHoldMakesTheOpenBusy) {
  write_file(path("HISTORY.DAT"), std::string(45, 'h'));
  HANDLE holder = CreateFileW(wide(path("HISTORY.DAT")).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE) << GetLastError();
  for (int mode : open_modes) EXPECT_EQ(runtime::open_host_path(path("HISTORY.DAT").c_str(), mode), runtime::open_busy) << mode;
  DWORD started = GetTickCount();
  EXPECT_EQ(runtime::open_with_wait(runtime::at_current, path("HISTORY.DAT").c_str(), path("HISTORY.DAT").c_str(), runtime::open_read_write, runtime::deadline_after(200)),
            runtime::open_busy);
  DWORD waited = GetTickCount() - started;
  EXPECT_GE(waited, 180u);
  EXPECT_LT(waited, 2000u);
  // Let go 150 ms from now, from another thread, as the other program would.
  HANDLE letter = CreateThread(
      nullptr, 0, [](void* h) -> DWORD { Sleep(150); CloseHandle(static_cast<HANDLE>(h)); return 0; }, holder, 0,
      nullptr);
  ASSERT_NE(letter, nullptr);
  int h = runtime::open_with_wait(runtime::at_current, path("HISTORY.DAT").c_str(), path("HISTORY.DAT").c_str(), runtime::open_read_write, runtime::deadline_after(3000));
  EXPECT_GE(h, 0) << h;
  WaitForSingleObject(letter, INFINITE);
  CloseHandle(letter);
  if (h >= 0) host_file_ops.close(h);
}

// A run holds a few files at once; the handle table has room for more, and says when it is full.
TEST_F(FileOpsWindows, HandlesAreSmallNumbersUntilTheTableIsFull) {
  write_file(path("f"), "x");
  std::vector<int> handles;
  for (;;) {
    int h = runtime::open_host_path(path("f").c_str(), runtime::open_read);
    if (h < 0) {
      EXPECT_EQ(h, -ERROR_TOO_MANY_OPEN_FILES);
      break;
    }
    EXPECT_EQ(std::count(handles.begin(), handles.end(), h), 0);
    handles.push_back(h);
    ASSERT_LT(handles.size(), 1000u);
  }
  EXPECT_GE(handles.size(), 16u);
  for (int h : handles) EXPECT_EQ(host_file_ops.close(h), 0);
  int again = runtime::open_host_path(path("f").c_str(), runtime::open_read);
  EXPECT_GE(again, 0);
  host_file_ops.close(again);
}

}  // namespace
