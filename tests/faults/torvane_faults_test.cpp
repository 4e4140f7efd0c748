// Torvane under a failing file system: every file operation of a Y, Y run fails in turn, and the
// exit code, the error log and the BBS files must be what the failure rules allow at that point.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "errors/error_sites.h"
#include "logon/logon_run.h"
#include "runtime/link_rules.h"
#include "runtime/run_end.h"
#include "testkit/memory_device.h"
#include "testkit/portable.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/bbs_tree.h"
#include "tests/support/fault_fs.h"
#include "tests/support/host_error_values.h"
#include "tests/support/run_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_host.h"

namespace {

using namespace testing_support;

constexpr size_t caller_size = 92;
constexpr int callers = 5;

struct Files {
  std::string renegade, history, laston, log;
  bool log_exists;
};

struct Outcome {
  RunResult run;
  Files files;
  std::vector<FsEvent> events;
  std::string screen_row1, panel_code;
  bool panel;       // the error screen is up
  bool fatal_shown; // the fatal message of a missing setup file
};

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t i = text.find(part); i != std::string::npos; i = text.find(part, i + 1)) ++n;
  return n;
}

// now is old with its first bytes (any number of them, none and all included) replaced by done's:
// what a write torn anywhere leaves.
::testing::AssertionResult prefix_of_new(const std::string& now, const std::string& old, const std::string& done) {
  if (now.size() != old.size() || old.size() != done.size())
    return ::testing::AssertionFailure() << "size " << now.size() << ", expected " << old.size();
  size_t p = 0;
  while (p < now.size() && now[p] == done[p]) ++p;
  if (now.compare(p, std::string::npos, old, p, std::string::npos) != 0)
    return ::testing::AssertionFailure() << "byte " << p << " is neither old nor new";
  return ::testing::AssertionSuccess();
}

// Part way through the shift: every former record whole at its old index, its new one, or both.
::testing::AssertionResult shift_state_allowed(const std::string& now, const std::string& before) {
  size_t n = before.size() / caller_size;
  if (now.size() > (n + 1) * caller_size) return ::testing::AssertionFailure() << "grew to " << now.size();
  for (size_t k = 0; k < n; ++k) {
    std::string rec = before.substr(k * caller_size, caller_size);
    bool at_old = now.size() >= (k + 1) * caller_size && now.compare(k * caller_size, caller_size, rec) == 0;
    bool at_new = now.size() >= (k + 2) * caller_size && now.compare((k + 1) * caller_size, caller_size, rec) == 0;
    if (!at_old && !at_new) return ::testing::AssertionFailure() << "former record " << k << " lost";
  }
  return ::testing::AssertionSuccess();
}

// After the shift: the list complete from index 1, record 0 the former one or partly the new one.
::testing::AssertionResult shifted_state_allowed(const std::string& now, const std::string& before,
                                                 const std::string& done) {
  return prefix_of_new(now, before.substr(0, caller_size) + before, done);
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The error log's own operations: its lookups (a listing of the current directory among them),
// its opens and what is done on its handle.
bool log_event(const FsEvent& e) {
  return names_file(e.path, "ERROR.LOG") || ((e.op == FsOp::list_dir || e.op == FsOp::sync_dir) && e.path == ".");
}

// What may follow a failed operation: the error log, laston.dat cut back after a failed first
// move of the shift, and the run end closing the files left open.
bool after_failure_event(const FsEvent& e) {
  return log_event(e) || e.op == FsOp::close || (e.op == FsOp::truncate && names_file(e.path, "laston.dat"));
}

// The tree's files are spelled as a Linux user names them, or as DOS left them (upper case, so
// every name is found through a directory listing).
struct TorvaneFaults : ::testing::TestWithParam<NameCase>, BbsTree {
  Files before{}, done{};
  std::string setup = "Sysop Sam\r\nHarbour Node\r\n";
  std::vector<FsEvent> clean;
  console::MemoryConsole m;

  void SetUp() override {
    names = GetParam();
    ASSERT_EQ(enter(), "");
    before.renegade = system_record("DATA\\", 77);
    before.history = history_file(3, 41);
    before.laston = laston_file(callers);
    before.log_exists = false;

    // The run without faults: its operations are the table, its files the finished state.
    Outcome o = run({});
    ASSERT_EQ(o.run.status, 0);
    clean = o.events;
    done = o.files;
    ASSERT_EQ(done.laston.size(), before.laston.size() + caller_size);
    ASSERT_EQ(done.laston.substr(caller_size), before.laston);
    ASSERT_EQ(done.laston.compare(5, 9, "Sysop Sam"), 0);
    ASSERT_EQ(le16(done.history, 90 + 21), 42);
    ASSERT_EQ(le32(done.renegade, 5902), 1u);
    ASSERT_FALSE(done.log_exists);
    for (const FsEvent& e : clean) ASSERT_FALSE(names_file(e.path, "ERROR.LOG")) << describe(e);
  }
  void TearDown() override {
    fault_fs_stop();
    leave();
  }

  void put_files(const Files& f) {
    put(BbsFile::system, f.renegade);
    put(BbsFile::setup, setup);
    put(BbsFile::history, f.history);
    put(BbsFile::laston, f.laston);
    unlink("ERROR.LOG");
    if (f.log_exists) write_file("ERROR.LOG", f.log);
  }

  // arm, when given, sets what happens meanwhile (fault_fs_before) once the table is in place.
  Outcome run(const std::vector<FaultRule>& rules, const Files* start = nullptr, const std::function<void()>& arm = {}) {
    put_files(start != nullptr ? *start : before);
    m = console::MemoryConsole{};
    m.start = {2026, 12, 22, 2, 13, 5, 0, 0};
    m.keys = "Yy";
    fault_fs_start(rules);
    if (arm) arm();
    Outcome o;
    o.run = run_captured(m, logon::run_torvane);
    fault_fs_stop();
    o.events = fs_events();
    o.files.renegade = get(BbsFile::system);
    o.files.history = get(BbsFile::history);
    o.files.laston = get(BbsFile::laston);
    o.files.log_exists = exists("ERROR.LOG");
    o.files.log = read_file("ERROR.LOG");
    o.screen_row1 = screen_row(1);
    o.panel = row_of("Runtime error") == 3 && screen_row(9).substr(42, 16) == "class of error :";
    o.panel_code = screen_row(8).substr(59, 3);
    o.fatal_shown = row_of(" Error : TORVANE.CFG not found.") != 0;
    return o;
  }

  // The first fault of the tests of the log's own operations: history.dat will not open (5), so
  // the run reports and writes nothing to the BBS files.
  FaultRule history_refused() const {
    return fault_at(find(FsOp::open, "history.dat"), FaultKind::error, host_errors.access_denied);
  }

  // Index of the first (or last) clean event of this op on the file, or -1.
  long find(FsOp op, const char* file, bool last = false) const {
    long found = -1;
    for (size_t i = 0; i < clean.size(); ++i) {
      if (clean[i].op != op || !names_file(clean[i].path, file)) continue;
      found = static_cast<long>(i);
      if (!last) break;
    }
    return found;
  }
};

// The report of one run-time error: title, date, code, address, and the 23 dumped rows.
void expect_one_report(const std::string& log, int code, bool banner_dumped) {
  std::vector<std::string> lines = crlf_lines(log);
  ASSERT_EQ(lines.size(), 34u);
  EXPECT_EQ(count_of(log, "Run-time error occurred\r\n"), 1u);
  EXPECT_EQ(lines[0], "Error Log Generated by Torvane");
  EXPECT_EQ(lines[1], "Date : 12/22/2026");
  EXPECT_EQ(lines[3], "Exitcode = " + std::to_string(code));
  std::string segment = lines[6];
  EXPECT_TRUE(segment == "  Segment: " + hex4(runtime::source_segment("logon_run.cpp")) ||
              segment == "  Segment: " + hex4(runtime::source_segment("records.cpp")))
      << segment;
  EXPECT_EQ(lines[9], std::string(48, '-'));
  for (int row = 10; row < 33; ++row) EXPECT_EQ(lines[row].size(), 80u) << row;
  EXPECT_EQ(lines[10].compare(0, 7, "TORVANE") == 0, banner_dumped) << lines[10];
  EXPECT_EQ(lines[33], std::string(80, '-'));
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
}

// The report's address is an operation in the table of error sites, on the file the failed
// operation touched: every operation that can end a run has its entry. A lookup's listing
// (of a directory), a directory held on the way, and the data directory's search are on the way
// to the file.
void expect_address_known(const std::string& log, const FsEvent& failed) {
  std::vector<std::string> lines = crlf_lines(log);
  ASSERT_GE(lines.size(), 8u);
  uint16_t segment = static_cast<uint16_t>(std::stoul(lines[6].substr(11), nullptr, 16));
  uint16_t offset = static_cast<uint16_t>(std::stoul(lines[7].substr(11), nullptr, 16));
  const errors::ErrorSite* site = errors::find_error_site(segment, offset);
  ASSERT_NE(site, nullptr) << lines[6] << " " << lines[7] << " is in no entry of the table";
  if (failed.op == FsOp::list_dir || failed.op == FsOp::kind || failed.op == FsOp::hold) {
    EXPECT_TRUE(std::string(site->operation).find("open") != std::string::npos ||
                std::string(site->operation).find("test") != std::string::npos ||
                std::string(site->file) == "the data directory")
        << site->operation << " " << site->file;
  } else {
    EXPECT_TRUE(names_file(failed.path, site->file)) << failed.path << ": " << site->operation << " " << site->file;
  }
}

TEST_P(TorvaneFaults, EveryFileOperationFailingInTurnLeavesAnAllowedState) {
  const long setup_close = find(FsOp::close, "torvane.cfg");
  const long first_renegade = [&] {
    for (size_t i = 0; i < clean.size(); ++i)
      if (names_file(clean[i].path, "renegade.dat")) return static_cast<long>(i);
    return -1L;
  }();
  const long shift_first_write = find(FsOp::write, "laston.dat");
  const long new_record_write = find(FsOp::write, "laston.dat", true);
  const long laston_close = find(FsOp::close, "laston.dat");
  const long history_write = find(FsOp::write, "history.dat");
  const long renegade_write = find(FsOp::write, "renegade.dat");
  ASSERT_GT(setup_close, 0);
  ASSERT_GT(first_renegade, setup_close);
  ASSERT_GT(new_record_write, shift_first_write);
  ASSERT_EQ(clean[new_record_write].offset, 0);
  ASSERT_GT(history_write, laston_close);
  ASSERT_GT(renegade_write, history_write);  // the day is counted before the system record

  enum Phase { nothing_written, shifting, shifted, counting, counted, phases };
  int seen[phases] = {};
  int lookups_seen = 0;
  int syncs_seen = 0;
  const Files& old = before;

  for (size_t k = 0; k < clean.size(); ++k) {
    const FsEvent& target = clean[k];
    // A fault after which the run is as without it.
    auto expect_as_clean = [&](int host_errno, const char* what) {
      SCOPED_TRACE(std::string(name_case_label(names)) + ", operation " + std::to_string(k) + ": " + describe(target) + ", " +
                   what);
      Outcome o = run({fault_at(static_cast<long>(k), FaultKind::error, host_errno)});
      ASSERT_EQ(fs_faults(), 1);
      EXPECT_EQ(o.run.status, 0);
      EXPECT_TRUE(same_bytes(o.files.laston, done.laston));
      EXPECT_TRUE(same_bytes(o.files.history, done.history));
      EXPECT_TRUE(same_bytes(o.files.renegade, done.renegade));
      EXPECT_FALSE(o.files.log_exists);
    };
    if (target.op == FsOp::sync) {
      // A sync the file system does not have is no error.
      ++syncs_seen;
      expect_as_clean(host_errors.cannot_sync, "cannot be synced");
    }
    if (target.op == FsOp::close && target.held) {
      // A directory the walk held, let go: a close of what was never written loses nothing.
      expect_as_clean(host_errors.device_fault, "fails");
      continue;
    }
    const bool record_file = !names_file(target.path, "torvane.cfg");
    const std::vector<FaultVariant>* variants = &device_failures;
    switch (target.op) {
      case FsOp::open: variants = &open_failures; break;
      case FsOp::read: variants = record_file ? &record_read_failures : &device_failures; break;
      case FsOp::write: variants = &write_failures; break;
      case FsOp::sync: variants = &sync_failures; break;
      case FsOp::close: variants = &close_failures; break;
      case FsOp::kind:
      case FsOp::hold:
      case FsOp::list_dir: variants = &lookup_failures; break;
      default: break;
    }
    for (const FaultVariant& v : *variants) {
      SCOPED_TRACE(std::string(name_case_label(names)) + ", operation " + std::to_string(k) + ": " + describe(target) +
                   ", " + v.label);
      size_t partial = partial_bytes_for(v, target.bytes);
      Outcome o = run({fault_at(static_cast<long>(k), v.kind, v.host_errno, partial)});
      ASSERT_EQ(fs_faults(), 1);
      // Up to the fault the run did what the clean run did.
      ASSERT_GT(o.events.size(), k);
      for (size_t i = 0; i <= k; ++i) {
        ASSERT_EQ(o.events[i].op, clean[i].op) << i;
        ASSERT_EQ(o.events[i].path, clean[i].path) << i;
      }

      // A look that fails (a stat or a listing, for a file to open or in the existence test of
      // torvane.cfg after the first Y) is a run-time error with the look's own code: refused
      // (a listing: the name cannot be known) 5, an I/O error 162. None means "not there".
      const int16_t code = v.code;
      const bool lookup = target.op == FsOp::kind || target.op == FsOp::hold || target.op == FsOp::list_dir;
      if (lookup) ++lookups_seen;

      // A run-time error: its code, one report, the panel, no standard message.
      EXPECT_EQ(o.run.status, code);
      EXPECT_EQ(o.run.message, "");
      EXPECT_TRUE(o.panel);
      EXPECT_EQ(o.panel_code, (std::to_string(code) + "   ").substr(0, 3));
      ASSERT_TRUE(o.files.log_exists);
      expect_one_report(o.files.log, code, static_cast<long>(k) > setup_close);
      expect_address_known(o.files.log, target);
      // The run ended at once: after the failed operation only the error log was touched. (After
      // a failed lookup the open of the name it gave fails.)
      size_t failed = k;
      if (failed + 1 < o.events.size() && o.events[failed + 1].op == FsOp::open && o.events[failed + 1].result < 0 &&
          !names_file(o.events[failed + 1].path, "ERROR.LOG"))
        ++failed;
      EXPECT_TRUE(failed == k || lookup);
      for (size_t i = failed + 1; i < o.events.size(); ++i)
        EXPECT_TRUE(after_failure_event(o.events[i])) << describe(o.events[i]);

      // The BBS files as the failure rules allow at this point of the run.
      const long at = static_cast<long>(k);
      Phase phase = at < shift_first_write  ? nothing_written
                    : at < new_record_write ? shifting
                    : at <= laston_close    ? shifted
                    : at <= history_write   ? counting
                                            : counted;
      ++seen[phase];
      switch (phase) {
        case nothing_written: EXPECT_TRUE(same_bytes(o.files.laston, old.laston)); break;
        // The first move is the one write past the old end: when it fails, nothing has moved and
        // no partial record stays, torn write or full disk alike.
        case shifting:
          if (at == shift_first_write) {
            EXPECT_TRUE(same_bytes(o.files.laston, old.laston));
          } else {
            EXPECT_TRUE(shift_state_allowed(o.files.laston, old.laston));
          }
          break;
        case shifted: EXPECT_TRUE(shifted_state_allowed(o.files.laston, old.laston, done.laston)); break;
        default: EXPECT_TRUE(same_bytes(o.files.laston, done.laston)); break;
      }
      if (phase < counting) {
        EXPECT_TRUE(same_bytes(o.files.history, old.history));
      } else if (phase == counting) {
        EXPECT_TRUE(prefix_of_new(o.files.history, old.history, done.history));
      } else {
        EXPECT_TRUE(same_bytes(o.files.history, done.history));
      }
      if (phase < counted) {
        EXPECT_TRUE(same_bytes(o.files.renegade, old.renegade));
      } else {
        EXPECT_TRUE(prefix_of_new(o.files.renegade, old.renegade, done.renegade));
      }
      // Whatever the point: a changed system record means the day was counted first.
      if (o.files.renegade != old.renegade) {
        EXPECT_TRUE(same_bytes(o.files.history, done.history));
      }
    }
  }
  // The table reached every phase, and lookups of every outcome.
  for (int p = 0; p < phases; ++p) EXPECT_GT(seen[p], 0) << "phase " << p;
  EXPECT_EQ(syncs_seen, 3);  // laston.dat, renegade.dat, history.dat: each written, each synced
  EXPECT_GT(lookups_seen, 0);
}

// The error log's own failures, each after a first fault of the run: the write of the new
// record at the top of laston.dat fails with an I/O error.
struct LogCase {
  bool log_exists;
  int failed_opens;
};

// Another program renames the data directory and moves another copy of it into its place between
// the open of history.dat and that of laston.dat: the run goes on in the directory it found, so
// both its files are written there, and the other copy is left as it was.
TEST_P(TorvaneFaults, TheDataDirectoryMovedBetweenItsTwoOpensKeepsOneCopy) {
  // On Windows the held directory cannot be renamed (it is held without sharing its deletion), but
  // wine lets it be: the rule is tested where the directory is held by its descriptor.
  if (!posix_host) GTEST_SKIP() << "wine renames a directory that is held without FILE_SHARE_DELETE";
  const std::string data = "DATA";
  const std::string history_name = leaf(BbsFile::history);
  const std::string laston_name = leaf(BbsFile::laston);
  const std::string other_history = history_file(2, 9), other_laston = laston_file(2);
  bool moved = false;
  Outcome o = run({}, nullptr, [&] {
    fault_fs_before(FsOp::open, "laston.dat", [&] {
      moved = std::rename(data.c_str(), (data + ".old").c_str()) == 0;
      moved = moved && runtime::make_directory(data.c_str()) == 0;
      if (!moved) return;  // the one copy is never written over
      write_file(data + "/" + history_name, other_history);
      write_file(data + "/" + laston_name, other_laston);
    });
  });
  ASSERT_TRUE(moved);
  EXPECT_EQ(o.run.status, 0);
  EXPECT_TRUE(same_bytes(read_file(data + "/" + history_name), other_history));
  EXPECT_TRUE(same_bytes(read_file(data + "/" + laston_name), other_laston));
  EXPECT_TRUE(same_bytes(read_file(data + ".old/" + history_name), done.history));
  EXPECT_TRUE(same_bytes(read_file(data + ".old/" + laston_name), done.laston));
  EXPECT_TRUE(same_bytes(o.files.renegade, done.renegade));
  EXPECT_FALSE(o.files.log_exists);
  std::remove((data + "/" + history_name).c_str());
  std::remove((data + "/" + laston_name).c_str());
  rmdir(data.c_str());
  ASSERT_EQ(std::rename((data + ".old").c_str(), data.c_str()), 0);
}

// A file of the run with a second name (a hard link): where the host lets a user link a file
// that user may not write, another user may have made it, so the run refuses it as it refuses
// another user's link (5; ERROR.LOG 105) and writes nothing; where the host does not, it is
// used as it is. The host's rule is set here, whatever this machine's is.
TEST_P(TorvaneFaults, ASecondNameIsRefusedWhereTheHostLetsUsersLinkOthersFiles) {
  struct Case {
    std::string file;
    bool report_fails;  // the run fails (an I/O error at history.dat's open) so that a report is made
  } cases[] = {{name(BbsFile::setup), false}, {name(BbsFile::system), false}, {name(BbsFile::history), false},
               {name(BbsFile::laston), false}, {"ERROR.LOG", true}};
  for (bool protected_links : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.file) + (protected_links ? ", links protected" : ", links not protected"));
      runtime::set_hard_links_protected(protected_links ? 1 : 0);
      std::vector<FaultRule> rules;
      if (c.report_fails) rules = {fault_matching(FsOp::open, "history.dat", 0, 1, FaultKind::error, host_errors.device_fault)};
      Files start = before;
      start.log_exists = c.report_fails;
      start.log = "an earlier report\r\n";
      // Put in place by the run's put_files, then given its second name.
      bool linked = false;
      Outcome o = run(rules, &start, [&] { linked = runtime::make_hard_link(c.file.c_str(), "second.name") == 0; });
      std::remove("second.name");
      ASSERT_TRUE(linked);
      if (!c.report_fails) {
        EXPECT_EQ(o.run.status, protected_links ? 0 : 5);
        if (!protected_links) {
          EXPECT_TRUE(same_bytes(o.files.laston, before.laston));
          EXPECT_TRUE(same_bytes(o.files.history, before.history));
          EXPECT_TRUE(same_bytes(o.files.renegade, before.renegade));
          EXPECT_TRUE(o.files.log_exists);
        } else {
          EXPECT_TRUE(same_bytes(o.files.laston, done.laston));
          EXPECT_FALSE(o.files.log_exists);
        }
      } else {
        EXPECT_EQ(o.run.status, protected_links ? 162 : 105);
        EXPECT_EQ(o.files.log == start.log, !protected_links);
      }
    }
  }
  runtime::set_hard_links_protected(-1);
}

TEST_P(TorvaneFaults, FailedLogOpensAfterAFault) {
  const long new_record_write = find(FsOp::write, "laston.dat", true);
  const std::string earlier = "an earlier report\r\n";
  const LogCase cases[] = {{false, 1}, {false, 14}, {false, 15}, {true, 1}, {true, 14}, {true, 15}};
  for (const LogCase& c : cases) {
    SCOPED_TRACE(std::string(c.log_exists ? "existing log, " : "no log, ") + std::to_string(c.failed_opens) +
                 " failed opens");
    Files start = before;
    start.log_exists = c.log_exists;
    start.log = earlier;
    Outcome o = run({fault_at(new_record_write, FaultKind::error, host_errors.device_fault),
                     fault_matching(FsOp::open, "ERROR.LOG", 0, c.failed_opens, FaultKind::error, EACCES)},
                    &start);
    int opens = 0, creates = 0;
    for (const FsEvent& e : o.events)
      if (e.op == FsOp::open && names_file(e.path, "ERROR.LOG")) (e.mode == 2 ? creates : opens)++;
    EXPECT_EQ(c.log_exists ? creates : opens, 0);  // an existing log is never recreated
    EXPECT_EQ(opens + creates, c.failed_opens < 15 ? c.failed_opens + 1 : 15);
    EXPECT_TRUE(shifted_state_allowed(o.files.laston, before.laston, done.laston));
    EXPECT_TRUE(same_bytes(o.files.history, before.history));
    EXPECT_TRUE(same_bytes(o.files.renegade, before.renegade));
    if (c.failed_opens < 15) {
      // The first error's full report and its panel.
      EXPECT_EQ(o.run.status, 162);
      EXPECT_EQ(o.run.message, "");
      EXPECT_TRUE(o.panel);
      std::string log = o.files.log;
      if (c.log_exists) {
        ASSERT_EQ(log.compare(0, earlier.size(), earlier), 0);
        log = log.substr(earlier.size());
      }
      expect_one_report(log, 162, true);
    } else {
      // The log is not open: its first line fails with 105, inside the handler, so the run ends
      // at once with the standard message and no panel; the first report is lost.
      EXPECT_EQ(o.run.status, 105);
      EXPECT_EQ(runtime::termination.error_segment, runtime::source_segment("exit_handler.cpp"));
      EXPECT_EQ(o.run.message, standard_message(105, runtime::termination.error_segment,
                                                runtime::termination.error_offset));
      EXPECT_FALSE(o.panel);
      EXPECT_EQ(o.screen_row1.compare(0, 7, "TORVANE"), 0);
      EXPECT_EQ(o.files.log_exists, c.log_exists);
      if (c.log_exists) {
        EXPECT_EQ(o.files.log, earlier);
      }
    }
  }
}

TEST_P(TorvaneFaults, FailedLogWriteAfterAFault) {
  // First fault: history.dat will not open (5); nothing is written to the BBS files.
  const FaultRule first = history_refused();
  Outcome reference = run({first});
  ASSERT_EQ(reference.run.status, 5);
  const std::string report = reference.files.log;
  std::vector<size_t> sizes;  // of each write to the log
  for (const FsEvent& e : reference.events)
    if (e.op == FsOp::write && names_file(e.path, "ERROR.LOG")) sizes.push_back(e.bytes);
  const long writes = static_cast<long>(sizes.size());
  ASSERT_GE(writes, 2);  // the report is written in more than one piece

  for (long j = 0; j < writes; ++j) {
    for (const FaultVariant& v : write_failures) {
      SCOPED_TRACE("log write " + std::to_string(j) + ", " + v.label);
      const size_t partial = partial_bytes_for(v, sizes[static_cast<size_t>(j)]);
      ASSERT_LT(partial, sizes[static_cast<size_t>(j)]);  // a torn write stores less than it was given
      Outcome o = run({first, fault_matching(FsOp::write, "ERROR.LOG", j, 1, v.kind, v.host_errno, partial)});
      EXPECT_EQ(o.run.status, v.code);
      EXPECT_EQ(runtime::termination.error_segment, runtime::source_segment("exit_handler.cpp"));
      EXPECT_EQ(o.run.message, standard_message(v.code, runtime::termination.error_segment,
                                                runtime::termination.error_offset));
      // What was written before the failing write stays (with a torn write's part of it).
      size_t kept = 0;
      long n = 0;
      for (const FsEvent& e : o.events) {
        if (e.op != FsOp::write || !names_file(e.path, "ERROR.LOG")) continue;
        if (n++ == j) kept += v.kind == FaultKind::partial ? partial : 0;
        else kept += e.bytes;
      }
      EXPECT_EQ(o.files.log, report.substr(0, kept));
      EXPECT_LT(o.files.log.size(), report.size());
      // The panel comes after the report's lines: only a failure of the last write finds it drawn.
      EXPECT_EQ(o.panel, j == writes - 1);
      EXPECT_TRUE(same_bytes(o.files.laston, before.laston));
      EXPECT_TRUE(same_bytes(o.files.history, before.history));
      EXPECT_TRUE(same_bytes(o.files.renegade, before.renegade));
    }
  }
}

// The error log's syncs, after a first fault of the run (history.dat will not open, 5). The sync
// before its close fails: a run-time error inside the handler after the panel, so the run ends
// with that code and the standard message, the report handed to the file whole. The directory's
// sync after a new log's create fails: that attempt to open the log failed, and the next one
// opens the file it made; when every attempt fails so, the log is not open (105).
TEST_P(TorvaneFaults, FailedLogSyncsAfterAFault) {
  const FaultRule first = history_refused();
  Outcome reference = run({first});
  ASSERT_EQ(reference.run.status, 5);
  const std::string report = reference.files.log;
  expect_one_report(report, 5, true);

  for (const FaultVariant& v : sync_failures) {
    SCOPED_TRACE(std::string("the log's sync, ") + v.label);
    Outcome o = run({first, fault_matching(FsOp::sync, "ERROR.LOG", 0, 1, v.kind, v.host_errno)});
    ASSERT_EQ(fs_faults(), 2);  // the first fault and this one
    EXPECT_EQ(o.run.status, v.code);
    EXPECT_EQ(runtime::termination.error_segment, runtime::source_segment("exit_handler.cpp"));
    EXPECT_EQ(o.run.message, standard_message(v.code, runtime::termination.error_segment,
                                              runtime::termination.error_offset));
    EXPECT_TRUE(o.panel);
    EXPECT_EQ(o.files.log, report);
  }
  {
    SCOPED_TRACE("the log's sync, cannot be synced");
    Outcome o = run({first, fault_matching(FsOp::sync, "ERROR.LOG", 0, 1, FaultKind::error, host_errors.cannot_sync)});
    ASSERT_EQ(fs_faults(), 2);  // the first fault and this one
    EXPECT_EQ(o.run.status, 5);
    EXPECT_EQ(o.run.message, "");
    EXPECT_TRUE(o.panel);
    EXPECT_EQ(o.files.log, report);
  }
  for (int failed : {1, 15}) {
    SCOPED_TRACE("the new log's directory sync failing " + std::to_string(failed) + " times");
    Outcome o = run({first, fault_matching(FsOp::sync_dir, "", 0, failed, FaultKind::error, host_errors.device_fault)});
    EXPECT_EQ(fs_faults(), failed + 1);
    int creates = 0;
    for (const FsEvent& e : o.events)
      if (e.op == FsOp::open && names_file(e.path, "ERROR.LOG")) ++creates;
    EXPECT_EQ(creates, failed + (failed < 15 ? 1 : 0));
    if (failed < 15) {
      EXPECT_EQ(o.run.status, 5);
      EXPECT_EQ(o.run.message, "");
      EXPECT_EQ(o.files.log, report);
    } else {
      EXPECT_EQ(o.run.status, 105);
      EXPECT_EQ(o.run.message, standard_message(105, runtime::termination.error_segment,
                                                runtime::termination.error_offset));
      EXPECT_FALSE(o.panel);
      EXPECT_EQ(o.files.log, "");  // made by the first attempt, never written
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, TorvaneFaults, ::testing::Values(NameCase::exact, NameCase::dos),
                         [](const ::testing::TestParamInfo<NameCase>& i) { return std::string(name_case_label(i.param)); });

}  // namespace
