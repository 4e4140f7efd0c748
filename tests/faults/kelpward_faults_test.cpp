// Kelpward under a failing file system: each of its file operations (the create with its
// directory's sync, the record write with its sync, the close, and the lookups of the name)
// fails in turn.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "initializer/initializer_run.h"
#include "runtime/link_rules.h"
#include "runtime/run_end.h"
#include "testkit/memory_device.h"
#include "tests/support/fault_fs.h"
#include "tests/support/host_error_values.h"
#include "tests/support/bbs_tree.h"
#include "tests/support/run_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;

// What stands in the directory before the run.
struct Start {
  const char* label;
  const char* name;      // "" for no file
  const char* contents;
};
const Start starts[] = {
    {"no laston.dat", "", ""},
    {"old laston.dat", "laston.dat", "old callers, many of them"},
    {"old LASTON.DAT from DOS", "LASTON.DAT", "old callers, many of them"},
};

struct KelpwardFaults : ::testing::Test, ScratchDir {
  console::MemoryConsole m;

  void SetUp() override { ASSERT_EQ(enter(), ""); }
  void TearDown() override {
    fault_fs_stop();
    leave();
  }
  void put(const Start& s) {
    unlink("laston.dat");
    unlink("LASTON.DAT");
    if (s.name[0] != '\0') write_file(s.name, s.contents);
  }
  RunResult run(const std::vector<FaultRule>& rules) {
    m = console::MemoryConsole{};
    m.start = {2026, 12, 26, 6, 12, 30, 0, 0};  // a Saturday, 12:30
    fault_fs_start(rules);
    RunResult r = run_captured(m, initializer::run_kelpward);
    fault_fs_stop();
    return r;
  }
};

TEST_F(KelpwardFaults, EveryFileOperationFailingInTurn) {
  // As where any user may link another's file, so that the count of the file's names is among
  // the operations on every host.
  runtime::set_hard_links_protected(0);
  size_t seen_open = 0, seen_lock_or_cut = 0, seen_write = 0, seen_close = 0, seen_lookup = 0, seen_names = 0;
  size_t seen_dir_sync = 0, seen_sync = 0, seen_cannot_sync = 0;
  for (const Start& s : starts) {
    put(s);
    RunResult clean_run = run({});
    ASSERT_EQ(clean_run.status, 0) << s.label;
    const std::vector<FsEvent> clean = fs_events();
    const std::string kept_name = s.name[0] != '\0' ? s.name : "laston.dat";
    const std::string record = read_file(kept_name);
    ASSERT_EQ(record.size(), 92u);
    ASSERT_EQ(record.compare(81, 6, "12:30p"), 0);

    for (size_t k = 0; k < clean.size(); ++k) {
      const FsEvent& target = clean[k];
      const std::vector<FaultVariant>* variants = &lookup_failures;
      switch (target.op) {
        case FsOp::open: variants = &open_failures; break;
        case FsOp::lock:
        case FsOp::names:
        case FsOp::truncate: variants = &device_failures; break;
        case FsOp::write: variants = &write_failures; break;
        case FsOp::sync:
        case FsOp::sync_dir: variants = &sync_failures; break;
        case FsOp::close: variants = &close_failures; break;
        case FsOp::kind:
        case FsOp::list_dir: break;
        default: FAIL() << "Kelpward does not " << describe(target);
      }
      for (const FaultVariant* v = variants->data(); v != variants->data() + variants->size(); ++v) {
        SCOPED_TRACE(std::string(s.label) + ", operation " + std::to_string(k) + ": " + describe(target) + ", " +
                     v->label);
        put(s);
        const size_t partial = partial_bytes_for(*v, target.bytes);
        RunResult r = run({fault_at(static_cast<long>(k), v->kind, v->host_errno, partial)});
        ASSERT_EQ(fs_faults(), 1);
        const std::vector<FsEvent>& events = fs_events();
        EXPECT_NE(access("ERROR.LOG", F_OK), 0);  // Kelpward keeps no error log

        // A run-time error: the standard message with its code and the address of the check.
        EXPECT_EQ(r.status, v->code);
        EXPECT_EQ(runtime::termination.exit_code, v->code);
        EXPECT_EQ(runtime::termination.error_segment, runtime::source_segment("initializer_run.cpp"));
        EXPECT_NE(runtime::termination.error_offset, 0);
        EXPECT_EQ(r.message, standard_message(v->code, runtime::termination.error_segment,
                                              runtime::termination.error_offset));
        EXPECT_TRUE(std::regex_match(r.message, std::regex("Runtime error [0-9]{3} at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n")));
        // Nothing after the failure but the run end closing what is still open.
        for (size_t i = k + 1; i < events.size(); ++i) EXPECT_EQ(events[i].op, FsOp::close) << describe(events[i]);
        EXPECT_NE(row_of("TORVANE"), 0);  // the banner is up in every case

        const std::string file = read_file(kept_name);
        switch (target.op) {
          case FsOp::kind:
          case FsOp::list_dir:
            // A look that fails is no "not there": nothing is created beside a file that may be
            // there, and an old file stays as it was.
            ++seen_lookup;
            EXPECT_EQ(file, s.contents);
            EXPECT_EQ(row_of("Creating file"), 0);
            for (const FsEvent& e : events) EXPECT_NE(e.op, FsOp::open) << describe(e);
            break;
          case FsOp::open:
            // Refused: an old file stays as it was, and nothing was said about creating.
            ++seen_open;
            EXPECT_EQ(file, s.contents);
            EXPECT_EQ(row_of("Creating file"), 0);
            break;
          case FsOp::names:
          case FsOp::lock:
          case FsOp::truncate:
            // The old file is cut only under the lock, so either failing leaves it whole (the
            // count of its names, where the host lets users link others' files, comes first).
            ++(target.op == FsOp::names ? seen_names : seen_lock_or_cut);
            EXPECT_EQ(file, s.contents);
            EXPECT_EQ(row_of("Creating file"), 0);
            break;
          case FsOp::sync_dir:
            // The directory of the new entry did not reach the disk: the create failed, before
            // the lock and the cut, so an old file stays whole and a new one empty.
            ++seen_dir_sync;
            EXPECT_EQ(file, s.contents);
            EXPECT_EQ(row_of("Creating file"), 0);
            break;
          case FsOp::write:
          case FsOp::sync:
            // The file keeps what the disk took of the record: as a rule nothing. A failed sync is
            // the write's failure: the record was handed over but is not known to be on the disk.
            ++(target.op == FsOp::write ? seen_write : seen_sync);
            if (target.op == FsOp::sync) {
              EXPECT_EQ(file, record);
            } else {
              EXPECT_EQ(file, record.substr(0, v->kind == FaultKind::partial ? partial : 0));
            }
            EXPECT_NE(row_of("Creating file : "), 0);
            EXPECT_EQ(row_of("Done"), 0);
            EXPECT_TRUE(m.tones.empty());
            break;
          default:
            ++seen_close;
            EXPECT_EQ(file, record);
            EXPECT_NE(row_of("Laston.dat created"), 0);
            break;
        }
      }
      if (target.op == FsOp::sync || target.op == FsOp::sync_dir) {
        // A sync the file system does not have is no error: the run is as without the fault.
        SCOPED_TRACE(std::string(s.label) + ", operation " + std::to_string(k) + ": " + describe(target) +
                     ", cannot be synced");
        put(s);
        RunResult r = run({fault_at(static_cast<long>(k), FaultKind::error, host_errors.cannot_sync)});
        ASSERT_EQ(fs_faults(), 1);
        ++seen_cannot_sync;
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.message, "");
        EXPECT_EQ(read_file(kept_name), record);
        EXPECT_NE(row_of("Laston.dat created"), 0);
      }
    }
  }
  EXPECT_EQ(seen_open, 3 * open_failures.size());
  EXPECT_EQ(seen_lock_or_cut, 2 * 3 * device_failures.size());
  EXPECT_EQ(seen_names, 3 * device_failures.size());
  EXPECT_EQ(seen_write, 3 * write_failures.size());
  EXPECT_EQ(seen_close, 3 * close_failures.size());
  EXPECT_GT(seen_lookup, 3u);
  // Every run syncs the directory after its create and the file after its write, once each.
  EXPECT_EQ(seen_dir_sync, 3 * sync_failures.size());
  EXPECT_EQ(seen_sync, 3 * sync_failures.size());
  EXPECT_EQ(seen_cannot_sync, 2 * 3u);
  runtime::set_hard_links_protected(-1);
}

}  // namespace
