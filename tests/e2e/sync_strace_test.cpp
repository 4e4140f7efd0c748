// The syncs of the real programs, seen by strace in the pseudo-terminal: each file a run wrote
// gets its fdatasync after its last pwrite64 and before its close; a created file's directory
// its fsync right after the create; a file only read none; and Kelpward's "Done" comes after the
// record is on the disk. A full disk or quota that the close of a written file reports (as NFS
// does for the writes it delayed), injected by strace, ends the run with 101.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/e2e_bbs.h"

namespace {

// One traced call: "PID name(args) = result".
struct Call {
  std::string name;
  std::string args;
  long result;
  std::string path;  // the file the call's descriptor (or openat's name) stands for
};

std::string strace_path() {
  for (const char* p : {"/usr/bin/strace", "/bin/strace"})
    if (access(p, X_OK) == 0) return p;
  return "";
}

// The calls of a trace, each descriptor's calls named by the path it was opened with.
std::vector<Call> parse_trace(const std::string& text) {
  static const std::regex line_re(R"(^(?:\d+\s+)?(\w+)\((.*)\)\s+=\s+(-?\d+).*$)");
  static const std::regex openat_re(R"re(^(AT_FDCWD|\d+), "([^"]*)")re");
  static const std::regex fd_re(R"(^(\d+))");
  std::vector<Call> calls;
  std::map<long, std::string> open_fds;
  for (const std::string& line : e2e::lines_of(text)) {
    std::smatch m;
    if (!std::regex_match(line, m, line_re)) continue;
    Call c{m[1], m[2], std::stol(m[3]), ""};
    std::smatch a;
    if (c.name == "openat" && std::regex_search(c.args, a, openat_re)) {
      // A name opened in a held directory stands below that directory's path.
      auto in = a[1] == "AT_FDCWD" ? open_fds.end() : open_fds.find(std::stol(a[1]));
      c.path = in == open_fds.end() ? std::string(a[2]) : in->second + "/" + std::string(a[2]);
      if (c.result >= 0) open_fds[c.result] = c.path;
    } else if (std::regex_search(c.args, a, fd_re)) {
      auto it = open_fds.find(std::stol(a[1]));
      if (it != open_fds.end()) c.path = it->second;
      if (c.name == "close") open_fds.erase(std::stol(a[1]));
    }
    calls.push_back(c);
  }
  return calls;
}

bool is_file(const Call& c, const std::string& name) {
  size_t slash = c.path.find_last_of('/');
  return (slash == std::string::npos ? c.path : c.path.substr(slash + 1)) == name;
}

std::string listing(const std::vector<Call>& calls, const std::string& name) {
  std::string t;
  for (size_t i = 0; i < calls.size(); ++i)
    if (is_file(calls[i], name)) t += std::to_string(i) + ": " + calls[i].name + "(" + calls[i].args.substr(0, 40) + ") = " + std::to_string(calls[i].result) + "\n";
  return t;
}

struct FileCalls {
  long last_pwrite = -1, datasync = -1, close = -1, create = -1;
  int datasyncs = 0, pwrites = 0;
};

FileCalls calls_on(const std::vector<Call>& calls, const std::string& name) {
  FileCalls f;
  for (size_t i = 0; i < calls.size(); ++i) {
    const Call& c = calls[i];
    if (!is_file(c, name)) continue;
    long at = static_cast<long>(i);
    if (c.name == "pwrite64") f.last_pwrite = at, ++f.pwrites;
    if (c.name == "fdatasync" || c.name == "fsync") {
      f.datasync = at;
      ++f.datasyncs;
      EXPECT_EQ(c.name, "fdatasync") << name;
      EXPECT_EQ(c.result, 0) << name;
    }
    if (c.name == "close") f.close = at;
    if (c.name == "openat" && c.args.find("O_CREAT") != std::string::npos && c.result >= 0) f.create = at;
  }
  return f;
}

void expect_synced_before_close(const std::vector<Call>& calls, const std::string& name) {
  FileCalls f = calls_on(calls, name);
  ASSERT_GT(f.pwrites, 0) << name << " never written\n" << listing(calls, name);
  EXPECT_EQ(f.datasyncs, 1) << listing(calls, name);
  EXPECT_GT(f.datasync, f.last_pwrite) << listing(calls, name);
  EXPECT_LT(f.datasync, f.close) << listing(calls, name);
  std::printf("[ measured ] %s: last pwrite64 #%ld, fdatasync #%ld, close #%ld\n", name.c_str(), f.last_pwrite,
              f.datasync, f.close);
}

// The directory "." opened for its sync right after the create: openat, fsync, close.
void expect_directory_synced_after_create(const std::vector<Call>& calls, const std::string& name) {
  FileCalls f = calls_on(calls, name);
  ASSERT_GE(f.create, 0) << listing(calls, name);
  size_t k = static_cast<size_t>(f.create) + 1;
  ASSERT_LT(k + 2, calls.size());
  EXPECT_EQ(calls[k].name, "openat");
  EXPECT_EQ(calls[k].path, ".");
  EXPECT_NE(calls[k].args.find("O_DIRECTORY"), std::string::npos) << calls[k].args;
  EXPECT_EQ(calls[k + 1].name, "fsync");
  EXPECT_EQ(calls[k + 1].path, ".");
  EXPECT_EQ(calls[k + 1].result, 0);
  EXPECT_EQ(calls[k + 2].name, "close");
  EXPECT_EQ(calls[k + 2].path, ".");
  std::printf("[ measured ] %s: created #%ld, directory fsync #%zu\n", name.c_str(), f.create, k + 1);
}

class SyncTrace : public e2e::BbsTest<> {
 protected:
  void SetUp() override {
    e2e::BbsTest<>::SetUp();
    if (HasFatalFailure()) return;
    strace = strace_path();
    if (strace.empty()) FAIL() << "strace is missing: run tools/ensure-deps.sh (Debian package strace)";
    trace = std::string(bbs.temp.path) + "/trace.txt";
  }
  // Runs program under strace in the terminal, in dir, with these steps and any further strace
  // options (an injection); the trace's calls. The run must end with expected_exit.
  std::vector<Call> traced(const char* program, const std::string& dir, std::vector<e2e::KeyStep> steps,
                           const std::vector<std::string>& strace_options = {}, int expected_exit = 0) {
    e2e::RunPlan plan = e2e::plan_for(program, dir, "", std::move(steps));
    plan.args = {"-f", "-o", trace, "-s", "64", "-e", "trace=openat,pwrite64,fdatasync,fsync,close,write"};
    plan.args.insert(plan.args.end(), strace_options.begin(), strace_options.end());
    plan.args.push_back(plan.program);
    plan.program = strace;
    // A sanitizer build's leak check cannot run under ptrace; the rest of the suite runs it.
    plan.extra_env = {"LSAN_OPTIONS=detect_leaks=0"};
    r = std::make_unique<e2e::RunResult>();
    e2e::run_in_terminal(plan, *r);
    // A failing run never shows its later questions; that is no failure of the harness.
    if (expected_exit == 0 || r->failure.rfind("the program ended before showing", 0) != 0) {
      EXPECT_EQ(r->failure, "") << e2e::screen_dump(*r);
    }
    EXPECT_TRUE(r->exited) << "signal " << r->signal;
    EXPECT_EQ(r->exit_code, expected_exit) << r->output;
    return parse_trace(read_file(trace));
  }
  std::string strace, trace;
  std::unique_ptr<e2e::RunResult> r = std::make_unique<e2e::RunResult>();
};

TEST_F(SyncTrace, TorvaneYesYes) {
  std::vector<Call> calls =
      traced("torvane", bbs.main, {{"logon localy? (y/n) :", "y"}, {"update files? (y/n) :", "y"}});
  ASSERT_FALSE(HasFailure());
  for (const char* name : {"LASTON.DAT", "HISTORY.DAT", "RENEGADE.DAT"}) expect_synced_before_close(calls, name);
  FileCalls setup = calls_on(calls, "TORVANE.CFG");
  EXPECT_GE(setup.close, 0) << "the setup file was not read";
  EXPECT_EQ(setup.datasyncs, 0) << "the setup file, only read, was synced";
  for (const Call& c : calls) EXPECT_NE(c.name, "fsync") << "a directory synced, though no file was created: " << c.path;
  EXPECT_EQ(read_file(bbs.data + "/HISTORY.DAT"), e2e::history_counted(bbs, 1));
}

TEST_F(SyncTrace, KelpwardSyncsTheRecordBeforeDone) {
  ASSERT_EQ(std::remove((bbs.data + "/LASTON.DAT").c_str()), 0);
  std::vector<Call> calls = traced("kelpward", bbs.data, {});
  ASSERT_FALSE(HasFailure());
  expect_directory_synced_after_create(calls, "laston.dat");
  expect_synced_before_close(calls, "laston.dat");
  FileCalls f = calls_on(calls, "laston.dat");
  // The sync follows the record's write at once, and "Done" comes after it.
  long done = -1;
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].name == "write" && calls[i].args.find("Done") != std::string::npos) done = static_cast<long>(i);
  ASSERT_GE(done, 0) << "no Done written";
  EXPECT_GT(done, f.datasync);
  for (long i = f.last_pwrite + 1; i < f.datasync; ++i) EXPECT_NE(calls[static_cast<size_t>(i)].path, "laston.dat");
  EXPECT_EQ(read_file(bbs.data + "/laston.dat").size(), 92u);
}

// The number (1 for the first) among the run's close calls of the close of the file name.
long close_number(const std::vector<Call>& calls, const std::string& name) {
  long n = 0;
  for (const Call& c : calls)
    if (c.name == "close") {
      ++n;
      if (is_file(c, name)) return n;
    }
  return -1;
}

struct CloseCase {
  const char* name;
  const char* program;
  const char* file;
  const char* error;  // as strace names it
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

struct FullDiskAtClose : SyncTrace, ::testing::WithParamInterface<CloseCase> {};

// The close of the written laston.dat fails: the run ends with 101, as at a write or a sync,
// not with 5.
TEST_P(FullDiskAtClose, EndsWith101) {
  const CloseCase& c = GetParam();
  const bool torvane = std::string(c.program) == "torvane";
  const std::string& dir = torvane ? bbs.main : bbs.data;
  std::vector<e2e::KeyStep> steps;
  if (torvane) steps = {{"logon localy? (y/n) :", "y"}, {"update files? (y/n) :", "y"}};
  // A clean run first, to learn which close is the file's: the runs make the same calls.
  std::vector<Call> clean = traced(c.program, dir, steps);
  ASSERT_FALSE(HasFailure());
  long k = close_number(clean, c.file);
  ASSERT_GT(k, 0) << "no close of " << c.file;
  FileCalls written = calls_on(clean, c.file);
  ASSERT_GT(written.pwrites, 0) << c.file << " was not written";

  std::vector<Call> calls = traced(c.program, dir, steps,
                                   {"-e", "inject=close:error=" + std::string(c.error) + ":when=" + std::to_string(k)}, 101);
  ASSERT_FALSE(HasFailure());
  long failed = -1;
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].name == "close" && is_file(calls[i], c.file) && calls[i].result < 0) failed = static_cast<long>(i);
  EXPECT_GE(failed, 0) << "the close of " << c.file << " did not fail\n" << listing(calls, c.file);
  if (torvane) {
    EXPECT_NE(read_file(bbs.main + "/ERROR.LOG").find("Exitcode = 101"), std::string::npos);
  } else {
    EXPECT_NE(r->output.find("Runtime error 101 at "), std::string::npos) << r->output;
  }
  std::printf("[ measured ] %s: close #%ld of the run injected with %s, exit %d\n", c.file, k, c.error, r->exit_code);
}

INSTANTIATE_TEST_SUITE_P(Closes, FullDiskAtClose,
                         ::testing::Values(CloseCase{"kelpward_enospc", "kelpward", "LASTON.DAT", "ENOSPC"},
                                           CloseCase{"kelpward_edquot", "kelpward", "LASTON.DAT", "EDQUOT"},
                                           CloseCase{"torvane_enospc", "torvane", "LASTON.DAT", "ENOSPC"},
                                           CloseCase{"torvane_edquot", "torvane", "HISTORY.DAT", "EDQUOT"}),
                         [](const ::testing::TestParamInfo<CloseCase>& i) { return std::string(i.param.name); });

}  // namespace
