// The table --check runs the steps over: what only looks goes to the table it replaced, what
// would change a file is recorded and answered as done, and nothing on disk changes.
#include "errors/diagnosis/judging_ops.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/file_ops.h"
#include "runtime/held_walk.h"
#include "runtime/io_codes.h"
#include "runtime/record_file.h"
#include "tests/support/fault_fs.h"
#include "tests/support/host_error_values.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::FaultKind;
using testing_support::FsOp;
using testing_support::fault_matching;
using testing_support::host_errors;

const std::string old_bytes = "forty-two bytes of a file that stays as is";

struct JudgingOps : ::testing::Test {
  TempDir dir{};
  std::string file;

  void SetUp() override {
    make_temp_dir(dir);
    file = std::string(dir.path) + "/old.dat";
    write_file(file, old_bytes);
  }
  void TearDown() override {
    errors::stop_judging();
    testing_support::fault_fs_stop();
    runtime::file_ops = runtime::host_file_ops;
    runtime::clear_io_error();
    remove_temp_dir(dir);
  }
  std::string path(const char* name) const { return std::string(dir.path) + "/" + name; }
  int held_dir() const {
    runtime::EntryInfo info;
    runtime::LinkTrail links{};
    return runtime::hold_host_path(runtime::at_current, dir.path, &links, &info);
  }
  // The scratch directory held, the recording table with these rules, the judging table over it.
  int judging_in_dir(const std::vector<testing_support::FaultRule>& rules = {}) const {
    int d = held_dir();
    testing_support::fault_fs_start(rules);
    errors::start_judging();
    return d;
  }
};

// Each entry that would change a file: what the record counts, what it answers, and the file on
// disk byte for byte as it was, its own handle still usable for reading.
TEST_F(JudgingOps, EachJudgedEntryIsRecordedAnsweredAndChangesNothing) {
  struct Case {
    const char* name;
    long (*call)(int handle, int dir);
    long answer;
    int errors::Judgment::*counted;
  } cases[] = {
      {"write", [](int h, int) { return runtime::file_ops.write_at(h, "XXXXXXXX", 8, 4); }, 8, &errors::Judgment::writes},
      {"write past the end",
       [](int h, int) { return runtime::file_ops.write_at(h, "XXXX", 4, 1000); }, 4, &errors::Judgment::writes},
      {"cut", [](int h, int) { return long{runtime::file_ops.truncate(h, 0)}; }, 0, &errors::Judgment::cuts},
      {"sync", [](int h, int) { return long{runtime::file_ops.sync(h)}; }, 0, &errors::Judgment::syncs},
      {"directory sync", [](int, int d) { return long{runtime::file_ops.sync_dir(d)}; }, 0,
       &errors::Judgment::directory_syncs},
      {"unlock", [](int h, int) { return long{runtime::file_ops.unlock(h)}; }, 0, &errors::Judgment::unlocks},
      {"lock", [](int h, int) { return long{runtime::file_ops.try_lock(h)}; }, 0, &errors::Judgment::locks},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int handle = runtime::open_host_path(file.c_str(), runtime::open_read_write);
    ASSERT_GE(handle, 0);
    int d = held_dir();
    ASSERT_GE(d, 0);
    errors::start_judging();
    EXPECT_TRUE(errors::judging());
    EXPECT_EQ(c.call(handle, d), c.answer);
    errors::Judgment j = errors::judgment();
    EXPECT_EQ(j.*c.counted, 1);
    if (c.counted == &errors::Judgment::writes) {
      EXPECT_EQ(j.bytes_written, c.answer);
    }
    EXPECT_EQ(j.creates, 0);
    char back[64] = {};
    EXPECT_EQ(runtime::file_ops.read_at(handle, back, sizeof back, 0), static_cast<long>(old_bytes.size()));
    EXPECT_EQ(std::string(back), old_bytes);
    EXPECT_EQ(runtime::file_ops.size(handle), static_cast<int64_t>(old_bytes.size()));
    // A handle written to (or cut) is closed for real, and its close answers success.
    EXPECT_EQ(runtime::file_ops.close(handle), 0);
    bool changed = c.counted == &errors::Judgment::writes || c.counted == &errors::Judgment::cuts;
    EXPECT_EQ(errors::judgment().closes_after_write, changed ? 1 : 0);
    errors::stop_judging();
    EXPECT_FALSE(errors::judging());
    runtime::let_go(d);
    EXPECT_EQ(read_file(file), old_bytes);
    EXPECT_EQ(entries_named(dir.path, "old.dat").size(), 1u);
  }
}

// A close after a write closes the host's handle all the same, and answers success even where
// the host's close fails: nothing was written through it.
TEST_F(JudgingOps, ACloseAfterAWriteClosesTheHandleAndAnswersSuccess) {
  testing_support::fault_fs_start({fault_matching(FsOp::close, "old.dat", 0, 2, FaultKind::error, host_errors.device_fault)});
  int handle = runtime::open_host_path(file.c_str(), runtime::open_read_write);
  ASSERT_GE(handle, 0);
  errors::start_judging();
  EXPECT_EQ(runtime::file_ops.write_at(handle, "X", 1, 0), 1);
  EXPECT_EQ(runtime::file_ops.close(handle), 0);
  // A handle only read keeps its close's own answer.
  int read_only = runtime::open_host_path(file.c_str(), runtime::open_read);
  ASSERT_GE(read_only, 0);
  EXPECT_LT(runtime::file_ops.close(read_only), 0);
  errors::stop_judging();
  std::vector<testing_support::FsEvent> events = testing_support::fs_events();
  testing_support::fault_fs_stop();
  int closes = 0;
  for (const testing_support::FsEvent& e : events) {
    EXPECT_TRUE(e.op != FsOp::write && e.op != FsOp::truncate && e.op != FsOp::sync) << testing_support::describe(e);
    if (e.op == FsOp::close && e.path.find("old.dat") != std::string::npos && !e.held) ++closes;
  }
  EXPECT_EQ(closes, 2);
  EXPECT_EQ(errors::judgment().closes_after_write, 1);
  EXPECT_EQ(read_file(file), old_bytes);
}

// A lock is asked about, never taken, and answered as taken; the record keeps what a run's lock
// would meet: free (0), or held by another run (1, the run's 5).
TEST_F(JudgingOps, ALockIsAskedAboutAndNoneIsTaken) {
  int mine = runtime::open_host_path(file.c_str(), runtime::open_read_write);
  int other = runtime::open_host_path(file.c_str(), runtime::open_read_write);
  ASSERT_GE(mine, 0);
  ASSERT_GE(other, 0);
  errors::start_judging();
  EXPECT_EQ(runtime::file_ops.try_lock(mine), 0);
  EXPECT_EQ(errors::judgment().lock_held, 0);
  EXPECT_EQ(errors::judgment().lock_code, 0);
  errors::stop_judging();
  // It took nothing: another handle takes the lock at once.
  ASSERT_EQ(runtime::file_ops.try_lock(other), 0);
  errors::start_judging();
  EXPECT_EQ(runtime::file_ops.try_lock(mine), 0);
  EXPECT_EQ(errors::judgment().locks, 1);
  EXPECT_EQ(errors::judgment().lock_held, 1);
  EXPECT_EQ(errors::judgment().lock_code, runtime::io_access_denied);
  errors::stop_judging();
  EXPECT_EQ(runtime::file_ops.lock_held(mine), 1);  // still the other's
  runtime::file_ops.close(other);
  EXPECT_EQ(runtime::file_ops.lock_held(mine), 0);
  runtime::file_ops.close(mine);
}

// A lock that cannot be asked about: the record keeps the asking's code, and still no wait.
TEST_F(JudgingOps, ALockThatCannotBeAskedAboutKeepsItsCode) {
  testing_support::fault_fs_start({fault_matching(FsOp::lock_held, "old.dat", 0, 1, FaultKind::error, host_errors.device_fault)});
  int mine = runtime::open_host_path(file.c_str(), runtime::open_read_write);
  ASSERT_GE(mine, 0);
  errors::start_judging();
  EXPECT_EQ(runtime::file_ops.try_lock(mine), 0);
  EXPECT_LT(errors::judgment().lock_held, 0);
  EXPECT_EQ(errors::judgment().lock_code, runtime::host_error_code(host_errors.device_fault, runtime::HostOp::lock));
  errors::stop_judging();
  runtime::file_ops.close(mine);
}

// A create where nothing is: "would create", a handle that every later entry takes, and nothing
// made; where the file is, it opens for reading and writing and keeps its bytes.
TEST_F(JudgingOps, ACreateWouldCreateWithAHandleTheLaterEntriesAccept) {
  int d = judging_in_dir();
  ASSERT_GE(d, 0);
  int made = runtime::file_ops.open(d, "new.dat", runtime::open_create);
  ASSERT_GE(made, 0);
  EXPECT_EQ(errors::judgment().creates, 1);
  char buffer[8] = {};
  EXPECT_EQ(runtime::file_ops.read_at(made, buffer, sizeof buffer, 0), 0);
  EXPECT_EQ(runtime::file_ops.size(made), 0);
  EXPECT_EQ(runtime::file_ops.names(made), 1);
  EXPECT_EQ(runtime::file_ops.lock_held(made), 0);
  EXPECT_EQ(runtime::file_ops.try_lock(made), 0);
  EXPECT_EQ(errors::judgment().lock_held, 0);
  EXPECT_EQ(errors::judgment().lock_code, 0);
  EXPECT_EQ(runtime::file_ops.truncate(made, 0), 0);
  EXPECT_EQ(runtime::file_ops.write_at(made, "abc", 3, 0), 3);
  EXPECT_EQ(runtime::file_ops.sync(made), 0);
  EXPECT_EQ(runtime::file_ops.unlock(made), 0);
  EXPECT_EQ(runtime::file_ops.close(made), 0);
  EXPECT_EQ(errors::judgment().closes_after_write, 1);

  int there = runtime::file_ops.open(d, "old.dat", runtime::open_create);
  ASSERT_GE(there, 0);
  EXPECT_EQ(errors::judgment().creates, 1);
  char back[64] = {};
  EXPECT_EQ(runtime::file_ops.read_at(there, back, sizeof back, 0), static_cast<long>(old_bytes.size()));
  EXPECT_EQ(runtime::file_ops.close(there), 0);
  errors::stop_judging();
  std::vector<testing_support::FsEvent> events = testing_support::fs_events();
  testing_support::fault_fs_stop();
  runtime::let_go(d);
  int opens = 0;
  for (const testing_support::FsEvent& e : events) {
    if (e.op != FsOp::open) continue;
    ++opens;
    EXPECT_EQ(e.mode, runtime::open_read_write) << testing_support::describe(e);
    EXPECT_NE(e.path.find("old.dat"), std::string::npos) << testing_support::describe(e);
  }
  EXPECT_EQ(opens, 1);
  EXPECT_TRUE(entries_named(dir.path, "new.dat").empty());
  EXPECT_EQ(read_file(file), old_bytes);
}

// The directory's rights judge a create: its refusal is the open's.
TEST_F(JudgingOps, ADirectoryThatAllowsNoNewFileRefusesTheCreate) {
  int d = judging_in_dir({fault_matching(FsOp::may_create, "", 0, 1, FaultKind::error, host_errors.access_denied)});
  ASSERT_GE(d, 0);
  EXPECT_EQ(runtime::file_ops.open(d, "new.dat", runtime::open_create), -host_errors.access_denied);
  EXPECT_EQ(errors::judgment().creates, 1);
  errors::stop_judging();
  testing_support::fault_fs_stop();
  runtime::let_go(d);
  EXPECT_TRUE(entries_named(dir.path, "new.dat").empty());
}

// The entries that only look reach the table replaced, each once, with its answers.
TEST_F(JudgingOps, WhatOnlyLooksGoesToTheTableItReplaced) {
  int d = judging_in_dir();
  ASSERT_GE(d, 0);
  int handle = runtime::file_ops.open(d, "old.dat", runtime::open_read);
  ASSERT_GE(handle, 0);
  char back[64] = {};
  EXPECT_EQ(runtime::file_ops.read_at(handle, back, sizeof back, 0), static_cast<long>(old_bytes.size()));
  EXPECT_EQ(runtime::file_ops.size(handle), static_cast<int64_t>(old_bytes.size()));
  EXPECT_EQ(runtime::file_ops.names(handle), 1);
  EXPECT_EQ(runtime::file_ops.lock_held(handle), 0);
  EXPECT_EQ(runtime::file_ops.kind(d, "old.dat"), runtime::entry_file);
  EXPECT_EQ(runtime::file_ops.kind(d, "none.dat"), runtime::entry_none);
  int listed = 0;
  EXPECT_EQ(runtime::file_ops.list_dir(d, [](void* n, const char*) { ++*static_cast<int*>(n); }, &listed), 0);
  EXPECT_EQ(listed, 1);
  EXPECT_EQ(runtime::file_ops.may_create(d), 0);
  runtime::LinkInfo link;
  EXPECT_EQ(runtime::file_ops.read_link(file.c_str(), &link), 0);
  runtime::EntryInfo info;
  int h = runtime::file_ops.hold(d, "old.dat", &info);
  ASSERT_GE(h, 0);
  EXPECT_EQ(info.kind, runtime::entry_file);
  EXPECT_EQ(runtime::file_ops.close(h), 0);
  EXPECT_EQ(runtime::file_ops.close(handle), 0);
  errors::stop_judging();
  std::vector<testing_support::FsEvent> events = testing_support::fs_events();
  testing_support::fault_fs_stop();
  runtime::let_go(d);
  std::vector<FsOp> seen;
  for (const testing_support::FsEvent& e : events) seen.push_back(e.op);
  std::vector<FsOp> expected = {FsOp::open,       FsOp::read,      FsOp::size, FsOp::names, FsOp::lock_held,
                                FsOp::kind,       FsOp::kind,      FsOp::list_dir, FsOp::may_create,
                                FsOp::read_link,  FsOp::hold,      FsOp::close, FsOp::close};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(errors::judgment().closes_after_write, 0);
}

// The run's own rewrite over the table: an existing file opened as the run opens it, neither cut
// nor locked on disk; a missing one not made; a directory that allows none gives the create's 5.
TEST_F(JudgingOps, TheRunsRewriteMakesCutsAndLocksNothing) {
  runtime::RecordFile f;
  errors::start_judging();
  runtime::assign(f, file.c_str());
  runtime::rewrite(f, 6);
  ASSERT_EQ(runtime::io_result(), 0);
  ASSERT_GE(f.handle, 0);
  EXPECT_EQ(errors::judgment().creates, 0);
  EXPECT_EQ(errors::judgment().cuts, 1);
  EXPECT_EQ(errors::judgment().locks, 1);
  EXPECT_EQ(runtime::byte_size(f), static_cast<int64_t>(old_bytes.size()));  // uncut
  EXPECT_EQ(runtime::file_ops.lock_held(f.handle), 0);  // no lock taken
  runtime::close(f);
  EXPECT_EQ(runtime::io_result(), 0);
  EXPECT_EQ(read_file(file), old_bytes);

  errors::clear_judgment();
  runtime::assign(f, path("new.dat").c_str());
  runtime::rewrite(f, 6);
  EXPECT_EQ(runtime::io_result(), 0);
  EXPECT_EQ(errors::judgment().creates, 1);
  ASSERT_GE(f.handle, 0);
  runtime::write_record(f, "abcdef");
  EXPECT_EQ(runtime::io_result(), 0);
  runtime::close(f);
  EXPECT_EQ(runtime::io_result(), 0);
  EXPECT_EQ(errors::judgment().writes, 1);
  EXPECT_TRUE(entries_named(dir.path, "new.dat").empty());
  errors::stop_judging();

  testing_support::fault_fs_start({fault_matching(FsOp::may_create, "", 0, 1, FaultKind::error, host_errors.access_denied)});
  errors::start_judging();
  runtime::rewrite(f, 6);
  EXPECT_EQ(runtime::io_result(), runtime::io_access_denied);
  EXPECT_EQ(errors::judgment().creates, 1);
  EXPECT_LT(f.handle, 0);
  errors::stop_judging();
  testing_support::fault_fs_start({fault_matching(FsOp::open, "old.dat", 0, 1, FaultKind::error, host_errors.write_protected)});
  errors::start_judging();
  runtime::assign(f, file.c_str());
  runtime::rewrite(f, 6);
  EXPECT_EQ(runtime::io_result(), 150);
  EXPECT_EQ(errors::judgment().creates, 0);
  EXPECT_LT(f.handle, 0);
  errors::stop_judging();
  testing_support::fault_fs_stop();
  EXPECT_TRUE(entries_named(dir.path, "new.dat").empty());
  EXPECT_EQ(read_file(file), old_bytes);
}

}  // namespace
