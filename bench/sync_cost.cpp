/*
 * Measures how long a program's runs spend in file and directory syncs. A replacement operations
 * table remembers the path behind each opened handle, clocks the syncs and charges them to the
 * file by name, while its other wrappers just forward. The run takes place in the given directory
 * with scripted keys, after which the table, standard output and working directory are put back.
 * The callers then compare exit status and sync counts with the expected ones, so a run that went
 * another way is marked as failed. The state is shared, so runs must not overlap.
 */
#include "bench/sync_cost.h"

#include <sys/vfs.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <map>

#include "console/console.h"
#include "initializer/initializer_run.h"
#include "logon/logon_run.h"
#include "runtime/ascii_case.h"
#include "runtime/file_ops.h"
#include "runtime/run_end.h"
#include "testkit/memory_device.h"

namespace bench {

namespace {

runtime::FileOps host_ops = runtime::host_file_ops;
SyncCost* cost = nullptr;
// Path by handle. Entries stay after a close and are overwritten when open returns the same number
// again.
std::map<int, std::string> paths;

double now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Compares the last path component without regard to case. Only the path is lowered, so name must
// be given in lower case: "data/LASTON.DAT" matches "laston.dat", while "old-laston.dat" fails on
// its length.
bool ends_with_name(const std::string& path, const char* name) {
  size_t slash = path.find_last_of('/');
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  if (last.size() != std::string(name).size()) return false;
  for (size_t i = 0; i < last.size(); ++i)
    if (runtime::ascii_lower(last[i]) != name[i]) return false;
  return true;
}

int op_open(int at, const char* p, int m) {
  int h = host_ops.open(at, p, m);
  if (h >= 0) paths[h] = p;
  return h;
}
int op_sync(int h) {
  double t0 = now_ms();
  int r = host_ops.sync(h);
  double spent = now_ms() - t0;
  // A handle that did not come through op_open gets an empty path here, matches no name and counts
  // towards the total alone.
  const std::string& p = paths[h];
  if (ends_with_name(p, "laston.dat")) cost->laston_ms += spent;
  else if (ends_with_name(p, "history.dat")) cost->history_ms += spent;
  else if (ends_with_name(p, "renegade.dat")) cost->renegade_ms += spent;
  else if (ends_with_name(p, "error.log")) cost->log_ms += spent;
  cost->total_ms += spent;
  ++cost->syncs;
  return r;
}
// Directory syncs have a time and a count of their own; the time also enters total_ms, but the
// count does not enter syncs.
int op_sync_dir(int p) {
  double t0 = now_ms();
  int r = host_ops.sync_dir(p);
  double spent = now_ms() - t0;
  cost->directory_ms += spent;
  cost->total_ms += spent;
  ++cost->directory_syncs;
  return r;
}
int op_close(int h) { return host_ops.close(h); }
long op_read_at(int h, void* b, size_t n, int64_t o) { return host_ops.read_at(h, b, n, o); }
long op_write_at(int h, const void* b, size_t n, int64_t o) { return host_ops.write_at(h, b, n, o); }
int64_t op_size(int h) { return host_ops.size(h); }
int op_truncate(int h, int64_t l) { return host_ops.truncate(h, l); }
int op_try_lock(int h) { return host_ops.try_lock(h); }
int op_unlock(int h) { return host_ops.unlock(h); }
int op_hold(int at, const char* n, runtime::EntryInfo* i) { return host_ops.hold(at, n, i); }
int op_names(int h) { return host_ops.names(h); }
int op_kind(int at, const char* p) { return host_ops.kind(at, p); }
int op_list_dir(int p, void (*each)(void*, const char*), void* ctx) { return host_ops.list_dir(p, each, ctx); }

void discard(const char*, int) {}

// Runs body in dir on the in-memory console with these keys and the timed syncs; its status.
int timed_run(const std::string& dir, const char* keys, void (*body)(), SyncCost& c) {
  c = {};
  char saved[1024];
  // The starting directory is saved before the change, as an absolute path, so the way back works
  // even when dir is relative.
  if (getcwd(saved, sizeof saved) == nullptr || chdir(dir.c_str()) != 0) {
    c.failure = "cannot enter " + dir;
    return -1;
  }
  static console::MemoryConsole m;
  // The console object is static, so it is reset lest keys or screen contents from an earlier run
  // carry over.
  m = console::MemoryConsole{};
  m.keys = keys;
  m.start = {2026, 12, 20, 0, 0, 7, 0, 0};
  // Must be set before the body runs, because the sync wrappers write through this pointer without
  // testing it.
  cost = &c;
  paths.clear();
  host_ops = runtime::file_ops;
  runtime::file_ops = {.open = op_open, .close = op_close, .read_at = op_read_at, .write_at = op_write_at,
                       .size = op_size, .truncate = op_truncate, .sync = op_sync, .sync_dir = op_sync_dir,
                       .try_lock = op_try_lock, .unlock = op_unlock, .kind = op_kind, .list_dir = op_list_dir,
                       .lock_held = runtime::host_file_ops.lock_held, .may_create = runtime::host_file_ops.may_create,
                       .read_link = runtime::host_file_ops.read_link,
                       .hold = op_hold, .names = op_names};
  auto saved_output = runtime::standard_output;
  runtime::standard_output = discard;
  console::use_memory_console(m);
  int status = runtime::run_program(body);
  runtime::standard_output = saved_output;
  // The table goes back before cost is cleared; a sync through the wrappers after that would
  // follow a null pointer.
  runtime::file_ops = host_ops;
  cost = nullptr;
  // Reported because later relative paths would otherwise resolve in the wrong directory.
  if (chdir(saved) != 0) c.failure = "cannot go back to the starting directory";
  return status;
}

}  // namespace

// The first failure found is kept, so a wrong status is not hidden by the wrong sync count that
// may come with it.
void torvane_sync_cost(const std::string& bbs_dir, SyncCost& c) {
  int status = timed_run(bbs_dir, "Yy", logon::run_torvane, c);
  if (c.failure.empty() && status != 0) c.failure = "Torvane ended with " + std::to_string(status);
  if (c.failure.empty() && c.syncs != 3) c.failure = std::to_string(c.syncs) + " syncs, not 3";
}

// Sends one key fewer than torvane_sync_cost and takes status 2 as the planned ending, so a run
// that ends with 0 is a failure here.
void error_log_sync_cost(const std::string& bbs_dir, SyncCost& c) {
  int status = timed_run(bbs_dir, "Y", logon::run_torvane, c);
  if (c.failure.empty() && status != 2) c.failure = "Torvane ended with " + std::to_string(status) + ", not 2";
  if (c.failure.empty() && (c.syncs != 1 || c.directory_syncs != 1))
    c.failure = std::to_string(c.syncs) + " syncs and " + std::to_string(c.directory_syncs) + " of the directory";
}

void kelpward_sync_cost(const std::string& dir, SyncCost& c) {
  int status = timed_run(dir, "", initializer::run_kelpward, c);
  if (c.failure.empty() && status != 0) c.failure = "Kelpward ended with " + std::to_string(status);
  if (c.failure.empty() && (c.syncs != 1 || c.directory_syncs != 1))
    c.failure = std::to_string(c.syncs) + " syncs and " + std::to_string(c.directory_syncs) + " of the directory";
}

std::string file_system_of(const std::string& path, bool& is_tmpfs) {
  struct statfs s{};
  // Set before statfs so that the caller gets a defined value on failure too.
  is_tmpfs = false;
  if (statfs(path.c_str(), &s) != 0) return "unknown";
  // ext2 and ext3 share the ext4 number, so they are reported as ext4 as well.
  const struct { unsigned long magic; const char* name; } known[] = {
      {0xEF53, "ext4"},          {0x01021994, "tmpfs"}, {0x58465342, "xfs"},   {0x9123683E, "btrfs"},
      {0x794C7630, "overlayfs"}, {0x6969, "nfs"},       {0x65735546, "fuse"}, {0x2FC12FC1, "zfs"},
  };
  unsigned long type = static_cast<unsigned long>(s.f_type);
  // Told apart for the caller because tmpfs lives in memory: sync times measured there say nothing
  // about a disk.
  is_tmpfs = type == 0x01021994;
  for (const auto& k : known)
    if (k.magic == type) return k.name;
  // A type outside the table is shown by its number, so 0x1234 becomes "type 0x1234".
  char hex[32];
  std::snprintf(hex, sizeof hex, "type 0x%lX", type);
  return hex;
}

}  // namespace bench
