#include "errors/diagnosis/judging_ops.h"

#include <cstddef>

#include "runtime/file_ops.h"
#include "runtime/io_codes.h"
#include "runtime/io_codes_host.h"
#include "runtime/open_files.h"

namespace errors {

namespace {

// Handles of the files an open would have made: far above any a host gives. A run keeps at most
// max_open_files open; the room beyond is for a close that comes after the next open.
constexpr int made_base = 1 << 28;
constexpr int made_slots = 2 * runtime::max_open_files;
// The handles written to or cut since their open, made or real.
constexpr int written_slots = 2 * runtime::max_open_files;

// Set by start_judging before any entry can run.
runtime::FileOps replaced = runtime::host_file_ops;
bool in_place = false;
Judgment record{};
bool made[made_slots];
int written[written_slots];
int written_count = 0;

bool is_made(int handle) {
  return handle >= made_base && handle < made_base + made_slots && made[handle - made_base];
}

void note_written(int handle) {
  for (int i = 0; i < written_count; ++i)
    if (written[i] == handle) return;
  if (written_count < written_slots) written[written_count++] = handle;
}

// Forgets handle as written; returns whether it was.
bool forget_written(int handle) {
  for (int i = 0; i < written_count; ++i) {
    if (written[i] != handle) continue;
    written[i] = written[--written_count];
    return true;
  }
  return false;
}

// A create opens what is there as a run's open does (reading and writing: a create never goes
// through a link, nor cuts), and where nothing is, judges the directory's rights instead.
int judged_open(int at, const char* name, int mode) {
  if (mode != runtime::open_create) return replaced.open(at, name, mode);
  int kind = replaced.kind(at, name);
  bool absent = kind == runtime::entry_none || (kind < 0 && runtime::host_error_is_absent(-kind));
  if (!absent) return replaced.open(at, name, runtime::open_read_write);
  ++record.creates;
  int allowed = replaced.may_create(at);
  if (allowed != 0) return allowed;
  for (int i = 0; i < made_slots; ++i) {
    if (made[i]) continue;
    made[i] = true;
    return made_base + i;
  }
  return -runtime::host_walk_errors.refused;
}

int judged_close(int handle) {
  bool was_written = forget_written(handle);
  int r = 0;
  if (is_made(handle)) {
    made[handle - made_base] = false;
  } else {
    r = replaced.close(handle);
  }
  if (!was_written) return r;
  ++record.closes_after_write;
  return 0;
}

long judged_read_at(int handle, void* buffer, size_t n, int64_t offset) {
  return is_made(handle) ? 0 : replaced.read_at(handle, buffer, n, offset);
}

long judged_write_at(int handle, const void*, size_t n, int64_t) {
  ++record.writes;
  record.bytes_written += static_cast<int64_t>(n);
  note_written(handle);
  return static_cast<long>(n);
}

int64_t judged_size(int handle) { return is_made(handle) ? 0 : replaced.size(handle); }

int judged_truncate(int handle, int64_t) {
  ++record.cuts;
  note_written(handle);
  return 0;
}

int judged_sync(int) {
  ++record.syncs;
  return 0;
}

int judged_sync_dir(int) {
  ++record.directory_syncs;
  return 0;
}

// Asked, never taken, and answered as taken: a held lock is the check's finding, not a wait.
int judged_try_lock(int handle) {
  int held = is_made(handle) ? 0 : replaced.lock_held(handle);
  ++record.locks;
  record.lock_held = held;
  record.lock_code = held > 0   ? int16_t{runtime::io_access_denied}
                     : held < 0 ? runtime::host_error_code(-held, runtime::HostOp::lock)
                                : int16_t{0};
  return 0;
}

int judged_unlock(int) {
  ++record.unlocks;
  return 0;
}

int judged_lock_held(int handle) { return is_made(handle) ? 0 : replaced.lock_held(handle); }

int judged_names(int handle) { return is_made(handle) ? 1 : replaced.names(handle); }

int passed_kind(int at, const char* name) { return replaced.kind(at, name); }

int passed_list_dir(int at, void (*each)(void* ctx, const char* name), void* ctx) {
  return replaced.list_dir(at, each, ctx);
}

int passed_may_create(int at) { return replaced.may_create(at); }

int passed_read_link(const char* path, runtime::LinkInfo* info) { return replaced.read_link(path, info); }

int passed_hold(int at, const char* name, runtime::EntryInfo* info) { return replaced.hold(at, name, info); }

const runtime::FileOps judging_table = {
    .open = judged_open,          .close = judged_close,         .read_at = judged_read_at,
    .write_at = judged_write_at,  .size = judged_size,           .truncate = judged_truncate,
    .sync = judged_sync,          .sync_dir = judged_sync_dir,   .try_lock = judged_try_lock,
    .unlock = judged_unlock,      .kind = passed_kind,           .list_dir = passed_list_dir,
    .lock_held = judged_lock_held, .may_create = passed_may_create, .read_link = passed_read_link,
    .hold = passed_hold,          .names = judged_names,
};

}  // namespace

void start_judging() {
  if (in_place) return;
  replaced = runtime::file_ops;
  runtime::file_ops = judging_table;
  in_place = true;
  for (bool& m : made) m = false;
  written_count = 0;
  clear_judgment();
}

void stop_judging() {
  if (!in_place) return;
  runtime::file_ops = replaced;
  in_place = false;
  for (bool& m : made) m = false;
  written_count = 0;
}

bool judging() { return in_place; }

const Judgment& judgment() { return record; }

void clear_judgment() { record = Judgment{}; }

}  // namespace errors
