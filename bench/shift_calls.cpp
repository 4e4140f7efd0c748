#include "bench/shift_calls.h"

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
int64_t lowest_write = INT64_MAX;  // the offsets go down, record by record
int64_t last_read = INT64_MAX;

int op_open(const char* p, int m) { ++counting->calls, ++counting->others; return host_ops.open(p, m); }
int op_close(int h) { ++counting->calls, ++counting->others; return host_ops.close(h); }
long op_read_at(int h, void* b, size_t n, int64_t o) {
  ++counting->calls, ++counting->reads;
  // A read below the lowest written record before that record was written would mean a copy
  // overwrote a record not yet copied; last-first order reads each record right after writing
  // the one above it.
  if (o >= last_read) counting->last_first = false;
  last_read = o;
  return host_ops.read_at(h, b, n, o);
}
long op_write_at(int h, const void* b, size_t n, int64_t o) {
  ++counting->calls, ++counting->writes;
  if (o >= lowest_write || o != last_read + static_cast<int64_t>(n)) counting->last_first = false;
  lowest_write = o;
  return host_ops.write_at(h, b, n, o);
}
int64_t op_size(int h) { ++counting->calls, ++counting->sizes; return host_ops.size(h); }
int op_truncate(int h, int64_t l) { ++counting->calls, ++counting->others; return host_ops.truncate(h, l); }
int op_sync(int h) { ++counting->calls, ++counting->others; return host_ops.sync(h); }
int op_sync_dir(const char* p) { ++counting->calls, ++counting->others; return host_ops.sync_dir(p); }
int op_try_lock(int h) { ++counting->calls, ++counting->others; return host_ops.try_lock(h); }
int op_unlock(int h) { ++counting->calls, ++counting->others; return host_ops.unlock(h); }
int op_kind(const char* p) { ++counting->calls, ++counting->others; return host_ops.kind(p); }
int op_list_dir(const char* p, void (*each)(void*, const char*), void* ctx) {
  ++counting->calls, ++counting->others;
  return host_ops.list_dir(p, each, ctx);
}

struct ShiftState {
  char path[1024];
  runtime::RecordFile laston;
  logon::LastCallerRecord buffer;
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
  RG_CHECK_IO();
  runtime::FileOps saved = runtime::file_ops;
  if (state.counted) {
    host_ops = saved;
    runtime::file_ops = {.open = op_open, .close = op_close, .read_at = op_read_at, .write_at = op_write_at, .size = op_size,
                         .truncate = op_truncate, .sync = op_sync, .sync_dir = op_sync_dir,
                         .try_lock = op_try_lock, .unlock = op_unlock, .kind = op_kind, .list_dir = op_list_dir,
                         .lock_held = runtime::host_file_ops.lock_held, .may_create = runtime::host_file_ops.may_create,
                       .read_link = runtime::host_file_ops.read_link};
  }
  double t0 = now_us();
  logon::last_caller_shift(state.laston, state.buffer);
  state.elapsed_us = now_us() - t0;
  runtime::file_ops = saved;
  runtime::close(state.laston);
  RG_CHECK_IO();
}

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
  lowest_write = INT64_MAX;
  last_read = INT64_MAX;
  int status = runtime::run_program(shift_body);
  counting = nullptr;
  out.elapsed_us = state.elapsed_us;
  if (status != 0) {
    out.failure = "the shift ended with run-time error " + std::to_string(status);
    return;
  }
  // Former record k at k + 1; record 0 is still there until the caller writes the new one.
  std::string bytes = file_bytes(path);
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

}  // namespace bench
