/*
 * Drives record files against real files in a scratch directory and, for a create race and the
 * bound on open files, through a host layer that injects faults and logs its calls. A test assigns
 * a name, opens it with reset or rewrite at a record size, moves records, and takes the outcome
 * with io_result. That call names no file, so a code has to be taken before the next step that is
 * judged, or the two could be confused. The last test stands apart and checks how the directory is
 * cut out of a path.
 */
#include "runtime/record_file.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/dos_name.h"
#include "runtime/file_access.h"
#include "runtime/file_ops.h"
#include "runtime/held_walk.h"
#include "runtime/io_codes.h"
#include "runtime/open_files.h"
#include "tests/support/fault_fs.h"
#include "tests/support/host_error_values.h"
#include "tests/support/bbs_tree.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_host.h"

namespace {

// The pending code outlives a test, and some tests end on a close whose result they do not take,
// so each one starts by dropping what is left over.
struct RecordFiles : testing_support::ScratchFilesTest {
  void SetUp() override {
    ScratchFilesTest::SetUp();
    runtime::clear_io_error();
  }
};

TEST_F(RecordFiles, ReadWriteSeekCount) {
  write_file(path("r.dat"), "aaaabbbbcc");  // two whole records and a partial one
  runtime::RecordFile f{};
  runtime::assign(f, path("r.dat").c_str());
  runtime::reset(f, 4);
  ASSERT_EQ(runtime::io_result(), 0);
  // Only whole records count: 10 bytes at 4 a record give 2, and the odd 2 bytes are left out.
  EXPECT_EQ(runtime::record_count(f), 2);
  char rec[4];
  runtime::seek(f, 1);
  runtime::read_record(f, rec);
  ASSERT_EQ(runtime::io_result(), 0);
  EXPECT_EQ(std::string(rec, 4), "bbbb");
  EXPECT_EQ(f.position, 2);
  // Position 2 is byte 8, so the 4 bytes written take the file from 10 bytes to 12.
  runtime::write_record(f, "XXXX");  // over the partial record, extending the file
  ASSERT_EQ(runtime::io_result(), 0);
  runtime::seek(f, 0);
  runtime::write_record(f, "0000");
  runtime::close(f);
  ASSERT_EQ(runtime::io_result(), 0);
  EXPECT_EQ(read_file(path("r.dat")), "0000bbbbXXXX");
}

TEST_F(RecordFiles, ShortReadsGive100) {
  write_file(path("r.dat"), "aaaabb");
  runtime::RecordFile f{};
  runtime::assign(f, path("r.dat").c_str());
  runtime::reset(f, 4);
  char rec[4];
  // Of the 6 bytes, record 0 takes the first 4. Record 1 starts at byte 4 and finds only 2, while
  // records 2 and 1000 start past the end and find none: a part of a record and nothing at all
  // give the same 100.
  struct Case { int32_t index; int16_t code; } cases[] = {{0, 0}, {1, 100}, {2, 100}, {1000, 100}};
  for (const auto& c : cases) {
    runtime::seek(f, c.index);  // a seek at or past the end is no error
    // Taken here so that a code from the seek could not pass for the read's.
    EXPECT_EQ(runtime::io_result(), 0);
    runtime::read_record(f, rec);
    EXPECT_EQ(runtime::io_result(), c.code) << c.index;
  }
  runtime::close(f);
}

// Several records with one read: all of them or 100, the position moved only by a whole read.
TEST_F(RecordFiles, ReadingSeveralRecordsAtOnce) {
  write_file(path("r.dat"), "aaaabbbbccccdd");
  runtime::RecordFile f{};
  runtime::assign(f, path("r.dat").c_str());
  runtime::reset(f, 4);
  // The file holds 14 bytes. Three records from index 1 would need bytes 4 to 15, so the read
  // gives 100 and the position stays at 1, although two whole records were there. Index 3 has 2
  // bytes left, and index 9 lies past the end.
  struct Case { int32_t index, count; const char* bytes; int16_t code; int32_t position; } cases[] = {
      {0, 3, "aaaabbbbcccc", 0, 3}, {1, 2, "bbbbcccc", 0, 3}, {2, 1, "cccc", 0, 3},
      {1, 3, "", 100, 1}, {3, 1, "", 100, 3}, {9, 2, "", 100, 9},
  };
  for (const Case& c : cases) {
    // Room for the largest count in the table, 3 records of 4 bytes.
    char buffer[12] = {};
    runtime::seek(f, c.index);
    runtime::read_records(f, buffer, c.count);
    EXPECT_EQ(runtime::io_result(), c.code) << c.index << "+" << c.count;
    if (c.code == 0) {
      EXPECT_EQ(std::string(buffer, 4 * c.count), c.bytes) << c.index;
    }
    EXPECT_EQ(f.position, c.position) << c.index << "+" << c.count;
  }
  runtime::close(f);
}

TEST_F(RecordFiles, FullDeviceGives101) {
  // The lack is a text giving the reason, which becomes the skip message; only a POSIX host is
  // asked for it.
  if (testing_support::posix_host && *testing_support::full_device_lack())
    GTEST_SKIP() << testing_support::full_device_lack();
  runtime::RecordFile f{};
  runtime::assign(f, "/dev/full");
  runtime::reset(f, 92);
  ASSERT_EQ(runtime::io_result(), 0);
  char rec[92] = {};
  runtime::write_record(f, rec);
  EXPECT_EQ(runtime::io_result(), runtime::io_disk_write_error);
  runtime::close(f);
}

TEST_F(RecordFiles, RewriteCutsAnExistingFile) {
  write_file(path("laston.dat"), std::string(920, 'x'));
  runtime::RecordFile f{};
  runtime::assign(f, path("laston.dat").c_str());
  runtime::rewrite(f, 92);
  ASSERT_EQ(runtime::io_result(), 0);
  // The 920 bytes were 10 records of 92; the cut is seen at once, before any write or close.
  EXPECT_EQ(runtime::record_count(f), 0);
  runtime::close(f);
  EXPECT_EQ(read_file(path("laston.dat")), "");
}

TEST_F(RecordFiles, ErrorCodes) {
  runtime::RecordFile f{};
  runtime::assign(f, path("missing.dat").c_str());
  runtime::reset(f, 45);
  EXPECT_EQ(runtime::io_result(), runtime::io_file_not_found);
  char rec[45];
  // The failed reset left the file not open, so a read, a write and even a close are refused with
  // the same code.
  runtime::read_record(f, rec);
  EXPECT_EQ(runtime::io_result(), runtime::io_not_open);
  runtime::write_record(f, rec);
  EXPECT_EQ(runtime::io_result(), runtime::io_not_open);
  runtime::close(f);
  EXPECT_EQ(runtime::io_result(), runtime::io_not_open);
  // Here a directory on the way is missing, which is told apart from a missing file in a directory
  // that exists.
  runtime::assign(f, path("no/such/dir.dat").c_str());
  runtime::reset(f, 45);
  EXPECT_EQ(runtime::io_result(), runtime::io_path_not_found);
  runtime::assign(f, "");
  runtime::reset(f, 45);
  EXPECT_EQ(runtime::io_result(), runtime::io_not_assigned);
  runtime::assign(f, dir.path);  // a directory
  runtime::reset(f, 45);
  EXPECT_EQ(runtime::io_result(), runtime::io_access_denied);
}

TEST_F(RecordFiles, OpeningAnOpenFileClosesItFirst) {
  write_file(path("a.dat"), "aaaa");
  write_file(path("b.dat"), "bbbb");
  runtime::RecordFile f{};
  runtime::assign(f, path("a.dat").c_str());
  runtime::reset(f, 4);
  int first = f.handle;
  // Were the first handle still open, the host would have to give a different number here, and the
  // comparison below would fail.
  runtime::reset(f, 4);
  ASSERT_EQ(runtime::io_result(), 0);
  EXPECT_EQ(f.handle, first);  // the old handle was freed and handed out again
  runtime::close(f);
}

// A create that another run beats to the name (the host says it exists) opens the file that run
// made, once more; twice beaten, it is a refusal.
TEST_F(RecordFiles, ACreateBeatenToTheNameOpensTheFileMadeMeanwhile) {
  using testing_support::FaultKind;
  using testing_support::FsOp;
  // Beaten once, the second open goes through and the code is 0. Beaten twice, both opens meet the
  // fault and the code is 5.
  for (long beaten : {1L, 2L}) {
    SCOPED_TRACE(beaten);
    testing_support::fault_fs_start({testing_support::fault_matching(FsOp::open, "new.dat", 0, beaten, FaultKind::error,
                                                                     testing_support::host_errors.exists)});
    runtime::RecordFile f{};
    runtime::assign(f, path("new.dat").c_str());
    runtime::rewrite(f, 4);
    EXPECT_EQ(runtime::io_result(), beaten == 1 ? 0 : 5);
    int opens = 0;
    for (const testing_support::FsEvent& e : testing_support::fs_events()) opens += e.op == FsOp::open;
    // Two in both passes: one retry and no more, so a name that keeps being taken cannot hold the
    // run in a loop.
    EXPECT_EQ(opens, 2);
    // After the refusal there is no handle, and a close would only set a not-open code.
    if (f.handle >= 0) runtime::close(f);
    testing_support::fault_fs_stop();
    runtime::clear_io_error();
  }
}

// The table of open files has its bound: an open past it fails with 4 and leaves no handle behind.
TEST_F(RecordFiles, AnOpenPastTheTableOfOpenFilesGives4) {
  write_file(path("r.dat"), "aaaa");
  testing_support::fault_fs_start();
  // One more than the table can hold, so the loop must meet the refusal by its last element at the
  // latest.
  runtime::RecordFile f[runtime::max_open_files + 1];
  int16_t code = 0;
  int opened = 0;
  for (runtime::RecordFile& one : f) {
    runtime::assign(one, path("r.dat").c_str());
    runtime::reset(one, 4);
    code = runtime::io_result();
    if (code != 0) break;
    ++opened;
  }
  EXPECT_EQ(code, runtime::io_too_many_open_files);
  // A bound and not an equality: the test needs no particular number of free places, only that the
  // table never takes more than its limit.
  EXPECT_LE(opened, runtime::max_open_files);
  EXPECT_LT(f[opened].handle, 0);
  // The host's handle of the refused open was closed at once.
  const std::vector<testing_support::FsEvent>& events = testing_support::fs_events();
  // (the directory it was opened in is let go after it).
  size_t last_open = events.size();
  for (size_t i = 0; i < events.size(); ++i)
    if (events[i].op == testing_support::FsOp::open) last_open = i;
  // With no open in the log, last_open is still events.size(), so this one check covers that case
  // as well as an open that is the very last event. Both would put the index below out of range.
  ASSERT_LT(last_open + 1, events.size());
  // The close has to be the very next event and for the same path; otherwise the refused open
  // would leak a host handle that no RecordFile remembers.
  EXPECT_EQ(events[last_open + 1].op, testing_support::FsOp::close);
  EXPECT_EQ(events[last_open + 1].path, events[last_open].path);
  EXPECT_EQ(events[last_open + 1].result, 0);
  for (int i = 0; i < opened; ++i) runtime::close(f[i]);
  EXPECT_EQ(runtime::io_result(), 0);
  testing_support::fault_fs_stop();
}

}  // namespace

namespace {

// The one directory_of: "." for a bare name, "/" for a file at the root.
TEST(HostDirectoryOf, BareNamesRootsAndTooLong) {
  struct Case {
    const char* path;
    const char* dir;
  } cases[] = {{"laston.dat", "."}, {"/laston.dat", "/"}, {"DATA/laston.dat", "DATA"}, {"/a/b/c", "/a/b"},
               {"C:/x", "C:"}};
  for (const Case& c : cases) {
    char out[runtime::host_path_max];
    ASSERT_TRUE(runtime::host_directory_of(c.path, out, sizeof out)) << c.path;
    EXPECT_STREQ(out, c.dir) << c.path;
  }
  // The size includes the terminating zero: "/abcd" needs 6 bytes and is refused, while "/ab"
  // needs exactly 4 and fits.
  char small[4];
  EXPECT_FALSE(runtime::host_directory_of("/abcd/e", small, sizeof small));
  EXPECT_TRUE(runtime::host_directory_of("/ab/e", small, sizeof small));
}

}  // namespace
