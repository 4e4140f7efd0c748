/*
 * Counts the file operations of the last-caller shift by putting tallying wrappers into the
 * runtime's operations table, each forwarding to the table they replaced. The counting run writes
 * known records, shifts them under the wrappers and compares the resulting file byte for byte with
 * what it should hold. The timed run uses the same body without wrappers, and a plain file copy
 * gives a figure to set beside it. Wrappers and body share file-level state, so two runs must not
 * overlap.
 */
#include "bench/shift_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "logon/records.h"
#include "runtime/file_ops.h"
#include "runtime/record_file.h"
#include "runtime/run_end.h"

namespace bench {

namespace {

runtime::FileOps host_ops = runtime::host_file_ops;
ShiftCalls* counting = nullptr;
// Last-first order: the next write goes to next_slot, one place above the highest record not yet
// moved; each block read ends right there, and each write takes a record of the last block read.
int64_t next_slot = 0;
int64_t block_start = 0;

int op_open(int at, const char* p, int m) { ++counting->calls, ++counting->others; return host_ops.open(at, p, m); }
int op_close(int h) { ++counting->calls, ++counting->others; return host_ops.close(h); }
long op_read_at(int h, void* b, size_t n, int64_t o) {
  ++counting->calls, ++counting->reads;
  // With five records next_slot starts at slot 5. A read of records 3 and 4 ends there; writing 4
  // to slot 5 and 3 to slot 4 lowers next_slot to 3, where the next read must end.
  if (o + static_cast<int64_t>(n) != next_slot) counting->last_first = false;
  block_start = o;
  return host_ops.read_at(h, b, n, o);
}
long op_write_at(int h, const void* b, size_t n, int64_t o) {
  ++counting->calls, ++counting->writes;
  // The second test asks that the source, one record below the target, lies in the block last
  // read. Otherwise the write could not have come from that block.
  if (o != next_slot || o - static_cast<int64_t>(n) < block_start) counting->last_first = false;
  next_slot -= static_cast<int64_t>(n);
  return host_ops.write_at(h, b, n, o);
}
int64_t op_size(int h) { ++counting->calls, ++counting->sizes; return host_ops.size(h); }
int op_truncate(int h, int64_t l) { ++counting->calls, ++counting->others; return host_ops.truncate(h, l); }
int op_sync(int h) { ++counting->calls, ++counting->others; return host_ops.sync(h); }
int op_sync_dir(int p) { ++counting->calls, ++counting->others; return host_ops.sync_dir(p); }
int op_try_lock(int h) { ++counting->calls, ++counting->others; return host_ops.try_lock(h); }
int op_unlock(int h) { ++counting->calls, ++counting->others; return host_ops.unlock(h); }
int op_hold(int at, const char* n, runtime::EntryInfo* i) { ++counting->calls, ++counting->others; return host_ops.hold(at, n, i); }
int op_names(int h) { ++counting->calls, ++counting->others; return host_ops.names(h); }
int op_kind(int at, const char* p) { ++counting->calls, ++counting->others; return host_ops.kind(at, p); }
int op_list_dir(int p, void (*each)(void*, const char*), void* ctx) {
  ++counting->calls, ++counting->others;
  return host_ops.list_dir(p, each, ctx);
}

// The run body takes no arguments, so path and counted go in through this struct and elapsed_us
// comes out of it.
struct ShiftState {
  char path[1024];
  runtime::RecordFile laston;
  bool counted;
  double elapsed_us;
};
ShiftState state;

double now_us() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// The run body: open, shift (counted when asked), close; any failure ends the run with its code.
void shift_body() {
  runtime::assign(state.laston, state.path);
  runtime::reset(state.laston, logon::last_caller_record_size);
  RG_CHECK_IO("a shift's operation on", "laston.dat");
  // The table is swapped after the open and put back before the close, which keeps both out of the
  // counts.
  runtime::FileOps saved = runtime::file_ops;
  if (state.counted) {
    // The wrappers forward to whatever table was in force, not necessarily the host's own. The
    // lock_held, may_create and read_link entries come straight from the host table and are not
    // counted.
    host_ops = saved;
    runtime::file_ops = {.open = op_open, .close = op_close, .read_at = op_read_at, .write_at = op_write_at, .size = op_size,
                         .truncate = op_truncate, .sync = op_sync, .sync_dir = op_sync_dir,
                         .try_lock = op_try_lock, .unlock = op_unlock, .kind = op_kind, .list_dir = op_list_dir,
                         .lock_held = runtime::host_file_ops.lock_held, .may_create = runtime::host_file_ops.may_create,
                       .read_link = runtime::host_file_ops.read_link,
                       .hold = op_hold, .names = op_names};
  }
  double t0 = now_us();
  logon::last_caller_shift(state.laston);
  state.elapsed_us = now_us() - t0;
  runtime::file_ops = saved;
  runtime::close(state.laston);
  RG_CHECK_IO("a shift's operation on", "laston.dat");
}

// The record depends on k alone, so the check can build it again instead of keeping a copy. For k
// = 61 the name is "Caller 61" and the three remainders are 13, 1 and 5.
logon::LastCallerRecord caller(int k) {
  logon::LastCallerRecord r;
  char name[40];
  std::snprintf(name, sizeof name, "Caller %d", k);
  logon::compose_last_caller(r, {name, "Somewhere", static_cast<uint16_t>(k % 24),
                                 static_cast<uint16_t>(k % 60), static_cast<uint16_t>(k % 7), 0});
  r.number = k;
  return r;
}

}  // namespace

// An empty file and one that cannot be opened both give "".
std::string file_bytes(const std::string& path) {
  std::string bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  std::fclose(f);
  return bytes;
}

bool write_laston(const std::string& path, int records) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = true;
  for (int k = 0; k < records; ++k) {
    logon::LastCallerRecord r = caller(k);
    ok = ok && std::fwrite(&r, sizeof r, 1, f) == 1;
  }
  // fclose comes first in the condition so that the file is closed even after a failed write. Its
  // result counts because buffered bytes may reach the disk only here.
  return std::fclose(f) == 0 && ok;
}

void count_shift_calls(const std::string& path, int records, ShiftCalls& out) {
  out = {};
  out.records = records;
  out.last_first = true;
  if (!write_laston(path, records)) {
    out.failure = "cannot write " + path;
    return;
  }
  std::snprintf(state.path, sizeof state.path, "%s", path.c_str());
  state.counted = true;
  counting = &out;
  // One past the last record, where a last-first shift makes its first write.
  next_slot = static_cast<int64_t>(records) * static_cast<int64_t>(sizeof(logon::LastCallerRecord));
  // Starting at the end of the file makes a write before any read clear last_first, since its
  // source lies below this point.
  block_start = next_slot;
  int status = runtime::run_program(shift_body);
  // The pointer refers to the caller's out and must not outlive this call.
  counting = nullptr;
  out.elapsed_us = state.elapsed_us;
  if (status != 0) {
    out.failure = "the shift ended with run-time error " + std::to_string(status);
    return;
  }
  // Former record k at k + 1; record 0 is still there until the caller writes the new one.
  std::string bytes = file_bytes(path);
  // The size is checked before the records, so the comparison below cannot run past the end of
  // bytes.
  if (bytes.size() != static_cast<size_t>(records + 1) * sizeof(logon::LastCallerRecord)) {
    out.failure = "the file does not hold one record more";
    return;
  }
  for (int k = 0; k < records; ++k) {
    logon::LastCallerRecord r = caller(k);
    if (std::memcmp(bytes.data() + (k + 1) * sizeof r, &r, sizeof r) != 0) {
      out.failure = "record " + std::to_string(k) + " did not move up by one";
      return;
    }
  }
}

int shift_once(const char* path) {
  std::snprintf(state.path, sizeof state.path, "%s", path);
  state.counted = false;
  return runtime::run_program(shift_body);
}

// Covers the whole run, opening and closing included, whereas elapsed_us spans just the shift.
double timed_shift(const std::string& path) {
  double t0 = now_us();
  int status = shift_once(path.c_str());
  double t1 = now_us();
  return status == 0 ? (t1 - t0) / 1e3 : -1;
}

// The clock includes the opens, the fdatasync and the closes. A read error or a short write ends
// the loop and gives -1.
double timed_copy(const std::string& from, const std::string& to) {
  static char block[65536];
  double t0 = now_us();
  int in = open(from.c_str(), O_RDONLY);
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  bool ok = in >= 0 && out >= 0;
  for (ssize_t n; ok && (n = read(in, block, sizeof block)) != 0;)
    ok = n > 0 && write(out, block, static_cast<size_t>(n)) == n;
  ok = ok && fdatasync(out) == 0;
  if (in >= 0) close(in);
  // close stands on the left so that it runs even when ok is already false.
  if (out >= 0) ok = close(out) == 0 && ok;
  double t1 = now_us();
  return ok ? (t1 - t0) / 1e3 : -1;
}

}  // namespace bench
