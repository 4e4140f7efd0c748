// What a sysop's tree may hold in a file's place: a FIFO or a socket is refused at once as access
// denied, before anything is written, and never waited on; a link to a device works as before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

#include "tests/e2e/e2e_bbs.h"
#include "tests/e2e/process_runs.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/test_host.h"

namespace {

enum class Kind { fifo, socket };

enum class Place { main, data };

struct OddCase {
  const char* name;
  const char* program;
  Place place;        // where the odd entry goes, under this name
  const char* entry;
  bool history_gone;  // the run fails on a missing history.dat as well
  int code;
  bool report;        // ERROR.LOG holds one report of the code; else the standard message shows
};

void PrintTo(const OddCase& c, std::ostream* os) { *os << c.name; }

const OddCase odd_cases[] = {
    {"SystemRecord", "torvane", Place::main, "RENEGADE.DAT", false, 5, true},
    {"SetupFile", "torvane", Place::main, "TORVANE.CFG", false, 5, true},
    {"History", "torvane", Place::data, "HISTORY.DAT", false, 5, true},
    {"Laston", "torvane", Place::data, "LASTON.DAT", false, 5, true},
    // Every one of the 15 appends is refused: the report is lost, as for a read-only log.
    {"ErrorLog", "torvane", Place::main, "ERROR.LOG", true, 105, false},
    {"KelpwardLaston", "kelpward", Place::data, "LASTON.DAT", false, 5, false},
};

struct OddEntry : e2e::BbsTest<::testing::TestWithParam<std::tuple<OddCase, Kind>>> {
  void TearDown() override {
    if (socket_fd >= 0) close(socket_fd);
    e2e::BbsTest<::testing::TestWithParam<std::tuple<OddCase, Kind>>>::TearDown();
  }

  // A FIFO, or a live socket bound at the path, in place of the file.
  void make_odd(const std::string& path, Kind kind) {
    std::remove(path.c_str());
    if (kind == Kind::fifo) {
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << std::strerror(errno);
      return;
    }
    socket_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(socket_fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(socket_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
    ASSERT_EQ(listen(socket_fd, 1), 0);
  }

  int socket_fd = -1;
};

TEST_P(OddEntry, IsRefusedAtOnceAndNothingIsWritten) {
  const auto& [c, kind] = GetParam();
  std::string path = (c.place == Place::main ? bbs.main : bbs.data) + "/" + c.entry;
  // Torvane runs in the main directory, Kelpward in the data directory.
  std::string dir = std::string(c.program) == "torvane" ? bbs.main : bbs.data;
  ASSERT_NO_FATAL_FAILURE(make_odd(path, kind));
  if (c.history_gone) {
    ASSERT_EQ(std::remove((bbs.data + "/HISTORY.DAT").c_str()), 0);
  }
  e2e::Tree before = e2e::tree_of(bbs.temp.path);

  e2e::ProcessPlan plan = e2e::process_plan(c.program, dir, "yy", e2e::sunday_0007);
  plan.timeout_ms = 8000;  // a run blocked on the entry is killed and fails
  e2e::ProcessResult r = e2e::run_process(plan);
  ASSERT_EQ(r.failure, "") << r.output;
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.exit_code, c.code) << r.output;
  // At once: neither blocked on the entry nor waiting out a lock on it.
  EXPECT_LT(r.elapsed_ms, 3000);

  struct stat st {};
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(kind == Kind::fifo ? S_ISFIFO(st.st_mode) : S_ISSOCK(st.st_mode)) << "the entry was replaced";
  e2e::Tree after = e2e::tree_of(bbs.temp.path);
  if (c.report) {
    std::string log = read_file(bbs.main + "/ERROR.LOG");
    std::string problem;
    EXPECT_EQ(e2e::whole_reports(log, c.code, "DOS ERROR      File access denied", &problem), 1);
    EXPECT_EQ(problem, "");
    EXPECT_FALSE(e2e::has_standard_message(r.output)) << r.output;
    EXPECT_EQ(e2e::tree_difference(before, after), "new: /RG/ERROR.LOG\n");
  } else {
    char message[32];
    std::snprintf(message, sizeof message, "Runtime error %03d at ", c.code);
    EXPECT_NE(r.output.find(message), std::string::npos) << r.output;
    EXPECT_EQ(e2e::tree_difference(before, after), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Entries, OddEntry,
                         ::testing::Combine(::testing::ValuesIn(odd_cases), ::testing::Values(Kind::fifo, Kind::socket)),
                         [](const ::testing::TestParamInfo<std::tuple<OddCase, Kind>>& i) {
                           return std::string(std::get<0>(i.param).name) +
                                  (std::get<1>(i.param) == Kind::fifo ? "Fifo" : "Socket");
                         });

// A laston.dat linked to a character device is used as the device behaves, as it always was.
struct DeviceCase {
  const char* name;
  const char* program;
  const char* device;
  int code;
};

void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

const DeviceCase device_cases[] = {
    // Reads give nothing and the record goes nowhere: a list of no callers that takes a logon.
    {"TorvaneNull", "torvane", "/dev/null", 0},
    // The record's write finds the device full: a disk write error.
    {"TorvaneFull", "torvane", "/dev/full", 101},
    {"KelpwardNull", "kelpward", "/dev/null", 0},
    {"KelpwardFull", "kelpward", "/dev/full", 101},
};

struct DeviceLink : e2e::BbsTest<::testing::TestWithParam<DeviceCase>> {};

TEST_P(DeviceLink, WorksAsTheDeviceDoes) {
  const DeviceCase& c = GetParam();
  if (c.code == 101 && *testing_support::full_device_lack()) GTEST_SKIP() << testing_support::full_device_lack();
  std::string laston = bbs.data + "/LASTON.DAT";
  ASSERT_EQ(std::remove(laston.c_str()), 0);
  ASSERT_EQ(symlink(c.device, laston.c_str()), 0);
  bool torvane = std::string(c.program) == "torvane";
  e2e::ProcessResult r = e2e::run_process(
      e2e::process_plan(c.program, torvane ? bbs.main : bbs.data, "yy", e2e::sunday_0007));
  ASSERT_EQ(r.failure, "");
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.exit_code, c.code) << r.output;

  char link[64] = {0};
  EXPECT_EQ(readlink(laston.c_str(), link, sizeof link - 1), static_cast<ssize_t>(std::strlen(c.device)));
  EXPECT_STREQ(link, c.device) << "the link was replaced";
  bool failed = c.code != 0;
  if (torvane) {
    EXPECT_EQ(read_file(bbs.data + "/HISTORY.DAT"), failed ? bbs.history : e2e::history_counted(bbs, 1));
    EXPECT_EQ(read_file(bbs.main + "/RENEGADE.DAT"),
              failed ? bbs.renegade : testing_support::system_record(e2e::data_path, 1));
    std::string problem;
    EXPECT_EQ(e2e::whole_reports(read_file(bbs.main + "/ERROR.LOG"), c.code, "I/O ERROR      Disk write error",
                                 &problem),
              failed ? 1 : 0);
    EXPECT_EQ(problem, "");
  } else {
    EXPECT_EQ(e2e::has_standard_message(r.output), failed) << r.output;
    const char* last_words = failed ? "Runtime error 101 at " : "Laston.dat created";
    EXPECT_NE(r.output.find(last_words), std::string::npos) << r.output;
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, DeviceLink, ::testing::ValuesIn(device_cases),
                         [](const ::testing::TestParamInfo<DeviceCase>& i) { return std::string(i.param.name); });

}  // namespace
