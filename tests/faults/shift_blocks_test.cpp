// The last-caller shift on a laston.dat longer than its read block, every file operation failing
// in turn: the run ends at the failure, and the file is exactly what the writes done so far leave,
// with at most one record twice (or one torn where the failing write stored part of its record).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testkit/memory_device.h"
#include "logon/records.h"
#include "runtime/record_file.h"
#include "runtime/run_end.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/fault_fs.h"
#include "tests/support/host_error_values.h"
#include "tests/support/run_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;

constexpr size_t record_size = 92;
constexpr long block_records = 65536 / record_size;  // 712 records in one read
// Two whole blocks and a short one below them.
constexpr long records = 2 * block_records + 3;

std::string laston_path;
runtime::RecordFile laston;

void shift_body() {
  runtime::assign(laston, laston_path.c_str());
  runtime::reset(laston, static_cast<int32_t>(record_size));
  RG_CHECK_IO("a shift's operation on", "laston.dat");
  logon::last_caller_shift(laston);
  runtime::close(laston);
  RG_CHECK_IO("a shift's operation on", "laston.dat");
}

std::string record_of(const std::string& file, long k) { return file.substr(k * record_size, record_size); }

// The file after `moved` records went up one place, the last first; when torn, the next write
// stored its first `torn` bytes before it failed.
std::string after_moves(const std::string& before, long moved, long torn) {
  long n = static_cast<long>(before.size() / record_size);
  if (moved == 0) return before;  // a failed first move is cut back
  long k = n - moved;             // the lowest record moved; it now stands twice
  std::string s = before.substr(0, (k + 1) * record_size) + before.substr(k * record_size);
  if (torn > 0 && k > 0) s.replace(k * record_size, torn, record_of(before, k - 1).substr(0, torn));
  return s;
}

// How many records of before stand twice in now.
int records_twice(const std::string& now, const std::string& before) {
  int twice = 0;
  for (long k = 0; k + 1 < static_cast<long>(now.size() / record_size); ++k)
    if (record_of(now, k) == record_of(now, k + 1) && before.find(record_of(now, k)) != std::string::npos) ++twice;
  return twice;
}

// "SSSS:OOOO" of the standard message, or "".
std::string address_in(const std::string& message) {
  size_t at = message.find(" at ");
  return at == std::string::npos ? "" : message.substr(at + 4, 9);
}

struct ShiftBlocks : ::testing::Test {
  TempDir dir{};
  std::string before;
  console::MemoryConsole m;

  void SetUp() override {
    make_temp_dir(dir);
    laston_path = std::string(dir.path) + "/laston.dat";
    before = laston_file(records);
  }
  void TearDown() override {
    fault_fs_stop();
    remove_temp_dir(dir);
  }
  RunResult run(const std::vector<FaultRule>& rules) {
    write_file(laston_path, before);
    m = console::MemoryConsole{};
    fault_fs_start(rules);
    RunResult r = run_captured(m, shift_body);
    fault_fs_stop();
    return r;
  }
};

TEST_F(ShiftBlocks, ReadsInBlocksFromTheEndAndWritesEachRecordOnePlaceUp) {
  RunResult r = run({});
  ASSERT_EQ(r.status, 0) << r.message;
  ASSERT_TRUE(same_bytes(read_file(laston_path), after_moves(before, records, 0)));
  std::vector<FsEvent> reads, writes;
  for (const FsEvent& e : fs_events()) {
    if (e.op == FsOp::read) reads.push_back(e);
    if (e.op == FsOp::write) writes.push_back(e);
  }
  // Three reads, each a block just below the lowest slot written so far; then one write a record.
  ASSERT_EQ(reads.size(), 3u);
  const long firsts[] = {records - block_records, records - 2 * block_records, 0};
  const long counts[] = {block_records, block_records, 3};
  for (int b = 0; b < 3; ++b) {
    EXPECT_EQ(reads[b].offset, firsts[b] * static_cast<long>(record_size)) << b;
    EXPECT_EQ(reads[b].bytes, counts[b] * record_size) << b;
  }
  ASSERT_EQ(writes.size(), static_cast<size_t>(records));
  for (long w = 0; w < records; ++w) {
    EXPECT_EQ(writes[w].bytes, record_size);
    EXPECT_EQ(writes[w].offset, (records - w) * static_cast<long>(record_size)) << w;
  }
  long block = 0, next_write = 0;
  for (const FsEvent& e : fs_events()) {
    if (e.op == FsOp::read) {
      // All of the block above was written before the next block is read.
      EXPECT_EQ(next_write, block * block_records) << block;
      ++block;
    }
    if (e.op == FsOp::write) ++next_write;
  }
}

TEST_F(ShiftBlocks, EveryOperationFailingInTurnLeavesAtMostOneRecordTwice) {
  run({});
  const std::vector<FsEvent> clean = fs_events();
  const uint16_t segment = runtime::source_segment("records.cpp");
  long moved = 0;  // writes of the clean run before the operation
  int faulted_reads = 0, faulted_writes = 0, states_with_one_twice = 0;
  std::vector<std::string> read_messages, write_messages;
  // From the shift's first operation, the size query, to the close.
  size_t shift_start = 0;
  while (shift_start < clean.size() && clean[shift_start].op != FsOp::size) ++shift_start;
  ASSERT_LT(shift_start, clean.size());
  for (size_t k = shift_start; k < clean.size(); ++k) {
    const FsEvent& target = clean[k];
    const std::vector<FaultVariant>* variants = &device_failures;
    if (target.op == FsOp::read) variants = &record_read_failures;
    // Every write fails with an I/O error; the torn and full-disk writes at the first move, at
    // each block's first and last move, and at the last.
    const long w = moved;
    const bool edge = w == 0 || w == records - 1 || w % block_records == 0 || w % block_records == block_records - 1;
    const std::vector<FaultVariant> one_write = {write_failures[0]};
    if (target.op == FsOp::write) variants = edge ? &write_failures : &one_write;
    for (const FaultVariant& v : *variants) {
      SCOPED_TRACE("operation " + std::to_string(k) + ": " + describe(target) + ", " + v.label);
      RunResult r = run({fault_at(static_cast<long>(k), v.kind, v.host_errno, partial_bytes_for(v, target.bytes))});
      ASSERT_EQ(fs_faults(), 1);
      EXPECT_EQ(r.status, v.code);
      // Nothing of laston.dat after the failure but the cut back of a failed first move and the
      // close at the run end.
      const std::vector<FsEvent>& events = fs_events();
      for (size_t i = k + 1; i < events.size(); ++i)
        EXPECT_TRUE(events[i].op == FsOp::close || (events[i].op == FsOp::truncate && w == 0)) << describe(events[i]);
      long torn = target.op == FsOp::write ? static_cast<long>(partial_bytes_for(v, record_size)) : 0;
      std::string now = read_file(laston_path);
      ASSERT_TRUE(same_bytes(now, after_moves(before, w, torn))) << "after " << w << " moves";
      EXPECT_LE(records_twice(now, before), 1);
      if (records_twice(now, before) == 1) ++states_with_one_twice;
      if (target.op == FsOp::read) {
        ++faulted_reads;
        read_messages.push_back(address_in(r.message));
      }
      if (target.op == FsOp::write) {
        ++faulted_writes;
        write_messages.push_back(address_in(r.message));
      }
      if (target.op == FsOp::read || target.op == FsOp::write || target.op == FsOp::size) {
        EXPECT_NE(r.message.find(" at " + hex4(segment) + ":"), std::string::npos) << r.message;
      }
    }
    if (target.op == FsOp::write) ++moved;
  }
  EXPECT_EQ(faulted_reads, 3 * static_cast<int>(record_read_failures.size()));
  EXPECT_GE(faulted_writes, static_cast<int>(records));
  EXPECT_GT(states_with_one_twice, static_cast<int>(records) - 2);
  // One address for the block read, another for the record write, wherever in the file.
  ASSERT_FALSE(read_messages.empty());
  ASSERT_FALSE(write_messages.empty());
  EXPECT_EQ(read_messages[0].size(), 9u);
  for (const std::string& s : read_messages) EXPECT_EQ(s, read_messages[0]);
  for (const std::string& s : write_messages) EXPECT_EQ(s, write_messages[0]);
  EXPECT_NE(read_messages[0], write_messages[0]);
}

}  // namespace
