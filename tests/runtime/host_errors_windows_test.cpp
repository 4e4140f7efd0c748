// The Windows error codes as the run-time error codes, as DOS gave them: made by the system
// itself where it can make them (under wine in CI), and by the rules for the rest.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "runtime/dos_name.h"
#include "runtime/file_ops.h"
#include "runtime/held_walk.h"
#include "runtime/io_codes.h"
#include "runtime/record_file.h"
#include "tests/support/io_probe.h"
#include "tests/support/temp_dir.h"

namespace {

using runtime::HostOp;
using runtime::host_file_ops;
using testing_support::code_of;
using testing_support::record_open_code;

struct HostErrorsWindows : ::testing::Test {
  TempDir dir{};
  std::string path(const std::string& name) { return std::string(dir.path) + "/" + name; }
  void SetUp() override { make_temp_dir(dir); }
  void TearDown() override {
    runtime::file_ops = runtime::host_file_ops;
    remove_temp_dir(dir);
  }
};

TEST_F(HostErrorsWindows, WhatTheSystemItselfReports) {
  write_file(path("ro"), "keep");
  const std::string ro_path = path("ro");
  const std::wstring ro(ro_path.begin(), ro_path.end());  // the temporary directory's name is ASCII
  ASSERT_TRUE(SetFileAttributesW(ro.c_str(), FILE_ATTRIBUTE_READONLY));
  struct Case {
    const char* what;
    std::function<int16_t()> code;
    int16_t expected;
  } cases[] = {
      {"a missing file",
       [&] { return code_of(runtime::open_host_path(path("missing").c_str(), runtime::open_read), HostOp::open); }, 2},
      {"a missing directory on the way",
       [&] { return code_of(runtime::open_host_path(path("no/such/f").c_str(), runtime::open_create), HostOp::open); }, 3},
      {"a directory", [&] { return code_of(runtime::open_host_path(dir.path, runtime::open_read_write), HostOp::open); }, 5},
      {"a read-only file opened for writing", [&] { return record_open_code(path("ro")); }, 5},
      {"a handle that is not open",
       [&] {
         char b[4];
         return code_of(host_file_ops.read_at(7, b, sizeof b, 0), HostOp::read);
       },
       6},
  };
  for (const Case& c : cases) EXPECT_EQ(c.code(), c.expected) << c.what;
  SetFileAttributesW(ro.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// What the system cannot be brought to here: sharing and lock violations are refusals, a full
// disk is 101 on a write and a refusal elsewhere, any other code below 100 is DOS's own and
// passes through, and a code of 100 or more with no DOS meaning is 31.
TEST_F(HostErrorsWindows, TheRulesForWhatCannotBeMadeHere) {
  struct Case { DWORD error; HostOp op; int16_t code; } cases[] = {
      {ERROR_TOO_MANY_OPEN_FILES, HostOp::open, 4}, {ERROR_SHARING_VIOLATION, HostOp::open, 5},
      {ERROR_LOCK_VIOLATION, HostOp::read, 5},
      {ERROR_LOCK_VIOLATION, HostOp::lock, 5}, {ERROR_HANDLE_DISK_FULL, HostOp::write, 101},
      {ERROR_DISK_FULL, HostOp::write, 101},      {ERROR_DISK_FULL, HostOp::open, 5},
      {ERROR_INVALID_NAME, HostOp::open, 3},      {ERROR_FILENAME_EXCED_RANGE, HostOp::open, 3},
      {ERROR_ALREADY_EXISTS, HostOp::open, 5},    {ERROR_FILE_EXISTS, HostOp::open, 5},
      {ERROR_INVALID_PARAMETER, HostOp::read, 87},  {ERROR_NOT_ENOUGH_MEMORY, HostOp::close, 8},
      {ERROR_BAD_NETPATH, HostOp::open, 53},      {ERROR_NETWORK_ACCESS_DENIED, HostOp::open, 65},
      {ERROR_BAD_NET_NAME, HostOp::open, 67},     {ERROR_INVALID_ACCESS, HostOp::write, 12},
      {ERROR_NOT_SUPPORTED, HostOp::lock, 50},    {99, HostOp::read, 99},
      {ERROR_DIR_NOT_EMPTY, HostOp::open, 31},    {ERROR_NO_SYSTEM_RESOURCES, HostOp::write, 31},
      {ERROR_INVALID_NAME, HostOp::read, 3},      {ERROR_DIRECTORY, HostOp::open, 3},
      // A sync stores what the writes left in memory: a full disk there is 101 too.
      {ERROR_HANDLE_DISK_FULL, HostOp::sync, 101}, {ERROR_DISK_FULL, HostOp::sync, 101},
      {ERROR_GEN_FAILURE, HostOp::sync, 162},
      // So does a close, where a network redirector reports the writes it delayed.
      {ERROR_HANDLE_DISK_FULL, HostOp::close, 101}, {ERROR_DISK_FULL, HostOp::close, 101},
  };
  for (const auto& c : cases)
    EXPECT_EQ(runtime::host_error_code(static_cast<int>(c.error), c.op), c.code) << "error " << c.error;
  // What a device or a file system without a flush answers: no error for the run, and nothing else is.
  EXPECT_TRUE(runtime::host_error_is_unsyncable(ERROR_INVALID_FUNCTION));
  EXPECT_TRUE(runtime::host_error_is_unsyncable(ERROR_NOT_SUPPORTED));
  for (DWORD e : {ERROR_GEN_FAILURE, ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL, ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE})
    EXPECT_FALSE(runtime::host_error_is_unsyncable(static_cast<int>(e))) << "error " << e;
}

// A written file's flush, and the null device's, which has nothing to flush: neither is an error
// for the run.
TEST_F(HostErrorsWindows, SyncOfAFileAndOfTheNullDevice) {
  write_file(path("f.dat"), "");
  for (const std::string& name : {path("f.dat"), std::string("NUL")}) {
    runtime::RecordFile f{};
    runtime::assign(f, name.c_str());
    runtime::reset(f, 4);
    ASSERT_EQ(runtime::io_result(), 0) << name;
    runtime::write_record_synced(f, "abcd");
    EXPECT_EQ(runtime::io_result(), 0) << name;
    runtime::close(f);
    EXPECT_EQ(runtime::io_result(), 0) << name;
  }
  EXPECT_EQ(read_file(path("f.dat")), "abcd");
  // The table makes no flush of a device and says it has none; the layer above takes that as done.
  int nul = runtime::open_host_path("NUL", runtime::open_read_write);
  ASSERT_GE(nul, 0);
  EXPECT_EQ(host_file_ops.sync(nul), -static_cast<int>(ERROR_INVALID_FUNCTION));
  host_file_ops.close(nul);
}

// A server \\NOSUCHSRV that answers every look below it, and every open, with one network error;
// or, with looks_succeed, one whose looks find directories and .DAT files, so only the open fails.
DWORD network_error = 0;
bool looks_succeed = false;
bool on_server(const std::string& path) { return path.compare(0, 12, "//NOSUCHSRV/") == 0; }
// What the walk holds on the server, by handle, numbered past the host table's.
std::map<int, std::string> server_entries;
int next_server_handle = 1000;
std::string server_path(int at, const char* name) {
  auto it = server_entries.find(at);
  if (it == server_entries.end()) return name;
  return it->second + (it->second.back() == '/' ? "" : "/") + name;
}
bool held_on_server(int at) { return server_entries.count(at) != 0; }
int server_kind(const std::string& path) {
  if (!looks_succeed) return -static_cast<int>(network_error);
  return path.size() > 4 && path.compare(path.size() - 4, 4, ".DAT") == 0 ? runtime::entry_file
                                                                          : runtime::entry_directory;
}
int kind_on_server(int at, const char* name) {
  std::string p = server_path(at, name);
  return on_server(p) ? server_kind(p) : host_file_ops.kind(at, name);
}
int hold_on_server(int at, const char* name, runtime::EntryInfo* info) {
  std::string p = server_path(at, name);
  if (!on_server(p)) return host_file_ops.hold(at, name, info);
  int kind = server_kind(p);
  if (kind < 0) return kind;
  *info = {};
  info->kind = kind;
  info->inode = static_cast<uint64_t>(next_server_handle);
  server_entries[next_server_handle] = p;
  return next_server_handle++;
}
int list_on_server(int at, void (*each)(void*, const char*), void* ctx) {
  if (!held_on_server(at)) return host_file_ops.list_dir(at, each, ctx);
  return looks_succeed ? 0 : -static_cast<int>(network_error);
}
int open_on_server(int at, const char* name, int mode) {
  if (!on_server(server_path(at, name))) return host_file_ops.open(at, name, mode);
  return -static_cast<int>(network_error);
}
int close_on_server(int handle) {
  if (server_entries.erase(handle) != 0) return 0;
  return host_file_ops.close(handle);
}

// A server or share that is not there is a path not found in the look-up, whichever answer the
// system gives for it (wine gives 66 where it has no network names at all), in a run and in
// --check alike, as both resolve through it; any other network answer is no absence. An open's
// own answer passes through as DOS's code.
TEST_F(HostErrorsWindows, AServerThatIsNotThereIsPathNotFoundInTheLookUp) {
  runtime::file_ops.kind = kind_on_server;
  runtime::file_ops.hold = hold_on_server;
  runtime::file_ops.list_dir = list_on_server;
  runtime::file_ops.open = open_on_server;
  runtime::file_ops.close = close_on_server;
  struct Case { DWORD error; int16_t look_up, open; } cases[] = {
      {ERROR_BAD_NETPATH, 3, 53},
      {ERROR_BAD_DEV_TYPE, 3, 66},
      {ERROR_BAD_NET_NAME, 3, 67},
      {ERROR_NETWORK_ACCESS_DENIED, 65, 65},  // a refusal: the name may well be there
      {ERROR_NETNAME_DELETED, 64, 64},        // the server went away: nothing known of the name
  };
  const char* const name = "\\\\NOSUCHSRV\\SHARE\\BBS\\DATA\\LASTON.DAT";
  for (const Case& c : cases) {
    SCOPED_TRACE("error " + std::to_string(c.error));
    network_error = c.error;
    looks_succeed = false;
    static runtime::OpenAccount account;
    for (bool creating : {false, true}) {
      char out[runtime::host_path_max];
      EXPECT_EQ(record_open_code(name, creating), c.look_up) << creating;
      EXPECT_EQ(runtime::resolve_dos_name(name, creating, out, sizeof out, nullptr, &account), c.look_up) << creating;
    }
    const runtime::NameResolution& r = account.found;
    ASSERT_EQ(r.error_count, 1);
    EXPECT_EQ(r.errors[0].fault, c.look_up == 3 ? runtime::fault_missing : runtime::fault_look);
    EXPECT_EQ(r.errors[0].code, c.look_up);
    EXPECT_STREQ(r.errors[0].in, "//NOSUCHSRV/SHARE/");
    looks_succeed = true;
    EXPECT_EQ(record_open_code(name), c.open);
    EXPECT_EQ(record_open_code(name, true), c.open);
  }
}

// 19 write-protected to 31 general failure: the critical errors, 150 plus their place.
TEST_F(HostErrorsWindows, CriticalErrorsAre150PlusTheirOffset) {
  for (DWORD e = ERROR_WRITE_PROTECT; e <= ERROR_GEN_FAILURE; ++e) {
    for (HostOp op : {HostOp::open, HostOp::read, HostOp::write})
      EXPECT_EQ(runtime::host_error_code(static_cast<int>(e), op), 150 + static_cast<int>(e - 19)) << "error " << e;
  }
  EXPECT_EQ(runtime::host_error_code(ERROR_NOT_READY, HostOp::read), 152);
  EXPECT_EQ(runtime::host_error_code(ERROR_GEN_FAILURE, HostOp::write), 162);
}

}  // namespace
