// What reaches the disk before a run says it is done: the recording file table logs every call,
// and each file the run wrote is synced after its last write and before its close; a file only
// read is not synced; the directory is synced right after an open that may create a file in it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "initializer/initializer_run.h"
#include "logon/logon_run.h"
#include "runtime/file_ops.h"
#include "testkit/memory_device.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/bbs_tree.h"
#include "tests/support/fault_fs.h"
#include "tests/support/host_error_values.h"
#include "tests/support/run_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;

std::string log_of(const std::vector<FsEvent>& events) {
  std::string text;
  for (size_t i = 0; i < events.size(); ++i) text += std::to_string(i) + ": " + describe(events[i]) + "\n";
  return text;
}

// Where one file's operations stand in the record of a run.
struct FileOrder {
  long opens = 0, syncs = 0, closes = 0;
  long last_write = -1, sync_at = -1, close_at = -1, create_at = -1;
};

FileOrder order_of(const std::vector<FsEvent>& events, const char* name) {
  FileOrder o;
  for (size_t i = 0; i < events.size(); ++i) {
    const FsEvent& e = events[i];
    if (!names_file(e.path, name)) continue;
    long at = static_cast<long>(i);
    switch (e.op) {
      case FsOp::open:
        ++o.opens;
        if (e.mode == runtime::open_create) o.create_at = at;
        break;
      case FsOp::write:
      case FsOp::truncate: o.last_write = at; break;
      case FsOp::sync:
        ++o.syncs;
        o.sync_at = at;
        break;
      case FsOp::close:
        ++o.closes;
        o.close_at = at;
        break;
      default: break;
    }
  }
  return o;
}

// A written file: one sync, after its last write, before its one close, with nothing done to
// the file between the sync and the close.
void expect_synced_before_close(const std::vector<FsEvent>& events, const char* name) {
  SCOPED_TRACE(name);
  FileOrder o = order_of(events, name);
  ASSERT_GE(o.last_write, 0) << "never written\n" << log_of(events);
  EXPECT_EQ(o.syncs, 1) << log_of(events);
  EXPECT_EQ(o.closes, 1) << log_of(events);
  EXPECT_GT(o.sync_at, o.last_write) << log_of(events);
  EXPECT_LT(o.sync_at, o.close_at) << log_of(events);
  for (long i = o.sync_at + 1; i < o.close_at; ++i)
    EXPECT_FALSE(names_file(events[static_cast<size_t>(i)].path, name)) << describe(events[static_cast<size_t>(i)]);
}

void expect_never_synced(const std::vector<FsEvent>& events, const char* name) {
  FileOrder o = order_of(events, name);
  EXPECT_GT(o.opens, 0) << name << " never opened\n" << log_of(events);
  EXPECT_EQ(o.last_write, -1) << name << " written\n" << log_of(events);
  EXPECT_EQ(o.syncs, 0) << name << " synced though only read\n" << log_of(events);
}

// The syncs of directories, by position.
std::vector<size_t> dir_syncs(const std::vector<FsEvent>& events) {
  std::vector<size_t> at;
  for (size_t i = 0; i < events.size(); ++i)
    if (events[i].op == FsOp::sync_dir) at.push_back(i);
  return at;
}

// A directory sync right after the create of name: the next operation, on the directory that
// holds the file as the create named it.
void expect_directory_synced_after_create(const std::vector<FsEvent>& events, const char* name, const char* dir) {
  SCOPED_TRACE(name);
  FileOrder o = order_of(events, name);
  ASSERT_GE(o.create_at, 0) << log_of(events);
  size_t next = static_cast<size_t>(o.create_at) + 1;
  ASSERT_LT(next, events.size());
  EXPECT_EQ(events[next].op, FsOp::sync_dir) << log_of(events);
  EXPECT_EQ(events[next].path, dir) << log_of(events);
  EXPECT_EQ(events[next].result, 0);
  EXPECT_EQ(dir_syncs(events).size(), 1u) << log_of(events);
}

struct SyncOrder : ::testing::Test, BbsTree {
  console::MemoryConsole m;

  void SetUp() override {
    ASSERT_EQ(enter(), "");
    put_all({.setup = "Sysop Sam\r\nHarbour Node\r\n"});
  }
  void TearDown() override {
    fault_fs_stop();
    leave();
  }
  RunResult run(void (*body)(), const char* keys, const std::vector<FaultRule>& rules = {}) {
    m = console::MemoryConsole{};
    m.start = {2026, 12, 22, 2, 13, 5, 0, 0};
    m.keys = keys;
    fault_fs_start(rules);
    RunResult r = run_captured(m, body);
    fault_fs_stop();
    return r;
  }
};

TEST_F(SyncOrder, TorvaneYesYesSyncsEachWrittenFileBeforeItsClose) {
  RunResult r = run(logon::run_torvane, "Yy");
  ASSERT_EQ(r.status, 0);
  const std::vector<FsEvent>& events = fs_events();
  for (const char* name : {"laston.dat", "history.dat", "renegade.dat"}) expect_synced_before_close(events, name);
  expect_never_synced(events, "torvane.cfg");
  // laston.dat is on the disk before the second question is even asked, so before the counts.
  EXPECT_LT(order_of(events, "laston.dat").close_at, order_of(events, "history.dat").last_write);
  EXPECT_TRUE(dir_syncs(events).empty()) << "no file was created\n" << log_of(events);
}

TEST_F(SyncOrder, FilesOnlyReadAreNotSynced) {
  // The second N: history.dat and renegade.dat were read, never written; the run end closes them.
  RunResult r = run(logon::run_torvane, "Yn");
  ASSERT_EQ(r.status, 1);
  const std::vector<FsEvent>& events = fs_events();
  expect_synced_before_close(events, "laston.dat");
  for (const char* name : {"history.dat", "renegade.dat", "torvane.cfg"}) expect_never_synced(events, name);
}

TEST_F(SyncOrder, KelpwardSyncsTheDirectoryAfterTheCreateAndTheRecordBeforeDone) {
  for (bool old_file : {false, true}) {
    SCOPED_TRACE(old_file ? "over an old laston.dat" : "a new laston.dat");
    ASSERT_EQ(chdir("DATA"), 0);
    unlink("laston.dat");
    if (old_file) write_file("laston.dat", laston_file(9));
    bool done_shown = true, tone_sounded = true;
    m = console::MemoryConsole{};
    m.start = {2026, 12, 26, 6, 12, 30, 0, 0};
    fault_fs_start({});
    // What the screen and the speaker show at the moment of the sync.
    fault_fs_before(FsOp::sync, "laston.dat", [&] {
      done_shown = row_of("Done") != 0;
      tone_sounded = !m.tones.empty();
    });
    RunResult r = run_captured(m, initializer::run_kelpward);
    fault_fs_stop();
    ASSERT_EQ(chdir(".."), 0);
    ASSERT_EQ(r.status, 0);
    const std::vector<FsEvent>& events = fs_events();
    expect_directory_synced_after_create(events, "laston.dat", ".");
    FileOrder o = order_of(events, "laston.dat");
    EXPECT_EQ(o.syncs, 1) << log_of(events);
    EXPECT_EQ(o.sync_at, o.last_write + 1) << "the sync is part of the record's write\n" << log_of(events);
    EXPECT_LT(o.sync_at, o.close_at);
    EXPECT_FALSE(done_shown) << "Done was shown before the record was on the disk";
    EXPECT_FALSE(tone_sounded);
    EXPECT_EQ(read_file("DATA/laston.dat").size(), 92u);
  }
}

TEST_F(SyncOrder, TheErrorLogIsSyncedBeforeItsCloseAndANewOnesDirectoryAfterItsCreate) {
  // history.dat will not open: a run-time error with nothing written to the BBS files.
  const FaultRule no_history = fault_matching(FsOp::open, "history.dat", 0, 1, FaultKind::error, host_errors.access_denied);
  for (bool log_exists : {false, true}) {
    SCOPED_TRACE(log_exists ? "an existing log" : "a new log");
    unlink("ERROR.LOG");
    if (log_exists) write_file("ERROR.LOG", "an earlier report\r\n");
    RunResult r = run(logon::run_torvane, "Yy", {no_history});
    ASSERT_EQ(r.status, 5);
    const std::vector<FsEvent>& events = fs_events();
    expect_synced_before_close(events, "ERROR.LOG");
    if (log_exists) {
      EXPECT_TRUE(dir_syncs(events).empty()) << log_of(events);
    } else {
      expect_directory_synced_after_create(events, "ERROR.LOG", ".");
    }
    for (const char* name : {"renegade.dat", "torvane.cfg"}) expect_never_synced(events, name);
  }
}

}  // namespace
