/*
 * Stands between the code under test and the host's file operations, records each call and makes
 * chosen ones fail or move fewer bytes. fault_fs_start installs a table of wrappers as
 * runtime::file_ops. A wrapper passes its operation to begin, which runs a waiting action, logs an
 * event and picks a rule; it then gives the rule's error or calls host_file_ops, and finish puts
 * the result into the event. The rules, actions, events and handle maps are shared by the whole
 * process without a lock. fault_fs_stop puts the host's table back and closes leftover handles,
 * while the events stay readable.
 */
#include "tests/support/fault_fs.h"

#include <cerrno>
#include <cstdio>
#include <map>

#include "runtime/file_ops.h"
#include "tests/support/host_error_values.h"

namespace testing_support {

namespace {

struct ActiveRule {
  FaultRule rule;
  long matches;  // operations matched so far
};

// Their order matters: when several rules would fault the same operation, the first one decides.
// begin gives out pointers into this vector, so it must not change while an operation is under
// way.
std::vector<ActiveRule> rules;
// Something to do once, just before the first operation of this kind on a matching path.
struct PendingAction {
  FsOp op;
  std::string path_part;
  std::function<void()> action;
};
std::vector<PendingAction> actions;
std::vector<FsEvent> events;
// Filled by a successful open or hold and emptied by close, so what remains at the end is what the
// run left open.
std::map<int, std::string> handle_paths;
// True for a handle that came from hold, false for one from open; close copies it into its event.
std::map<int, bool> handle_held;
int faults = 0;

// Folds A to Z only, whatever the locale; other bytes compare as they are.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool holds_ignoring_case(const std::string& text, const std::string& part) {
  // An empty part matches any path, which is how a rule applies to all files.
  if (part.empty()) return true;
  // Written as a sum because text.size() - part.size() would wrap round to a huge number for a
  // part longer than the text.
  for (size_t i = 0; i + part.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < part.size() && lower(text[i + k]) == lower(part[k])) ++k;
    if (k == part.size()) return true;
  }
  return false;
}

// Records the operation and gives the rule that faults it, or nullptr. Every rule that matches
// counts the operation, so rules keep their own numbering.
const FaultRule* begin(FsOp op, const std::string& path, int mode, size_t bytes, int64_t offset) {
  // Runs at most one waiting action, and before the event is logged, so operations the action
  // itself makes through the table appear ahead of this one.
  for (size_t i = 0; i < actions.size(); ++i) {
    if (actions[i].op != op || !holds_ignoring_case(path, actions[i].path_part)) continue;
    // Taken out of the list before it runs: an action that uses the file operations would
    // otherwise start itself again, and one that adds actions could move the vector under it.
    std::function<void()> action = std::move(actions[i].action);
    actions.erase(actions.begin() + static_cast<long>(i));
    action();
    // The vector has changed, so the loop cannot go on; a second matching action waits for the
    // next matching operation.
    break;
  }
  // The result 0 holds the place until finish fills it in.
  events.push_back({op, mode, bytes, offset, 0, false, path, false});
  const FaultRule* chosen = nullptr;
  for (ActiveRule& a : rules) {
    const FaultRule& r = a.rule;
    if (!r.any_op && r.op != op) continue;
    if (!holds_ignoring_case(path, r.path_part)) continue;
    // n counts from 0: with first 2 and count 3 the rule faults its third, fourth and fifth match.
    // The count goes up even when another rule has already been chosen.
    long n = a.matches++;
    if (n >= r.first && n < r.first + r.count && chosen == nullptr) chosen = &a.rule;
  }
  if (chosen != nullptr) {
    events.back().faulted = true;
    ++faults;
  }
  return chosen;
}

// The error a faulted operation gives: the rule's, or a device fault when a partial rule hits an
// operation that moves no bytes.
long error_of(const FaultRule* f) { return -(f->host_errno != 0 ? f->host_errno : host_errors.device_fault); }

long finish(long result) {
  // Writes to the newest event, so no other operation may be logged between a wrapper's begin and
  // its finish.
  events.back().result = result;
  return result;
}

std::string path_of(int handle) {
  if (handle == runtime::at_current) return ".";
  auto it = handle_paths.find(handle);
  // A handle that was not opened through this table still gets a readable name in the events.
  return it == handle_paths.end() ? std::string("<handle ") + std::to_string(handle) + ">" : it->second;
}

// The path of name in the held directory at, as the run's paths read: "DATA/LASTON.DAT".
std::string path_in(int at, const char* name) {
  // A name in the current directory stays bare, so rules and events see "renegade.dat" and not
  // "./renegade.dat".
  if (at == runtime::at_current) return name;
  std::string dir = path_of(at);
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

int fault_open(int at, const char* name, int mode) {
  std::string path = path_in(at, name);
  const FaultRule* f = begin(FsOp::open, path, mode, 0, 0);
  // The host is not called, so a faulted open creates nothing. The kind of the rule is not looked
  // at: a partial one fails here as well, with a device fault.
  if (f != nullptr) return static_cast<int>(finish(error_of(f)));
  int h = runtime::host_file_ops.open(at, name, mode);
  // Only a real handle is remembered; a negative value is an error.
  if (h >= 0) handle_paths[h] = path, handle_held[h] = false;
  return static_cast<int>(finish(h));
}

int fault_hold(int at, const char* name, runtime::EntryInfo* info) {
  std::string path = path_in(at, name);
  const FaultRule* f = begin(FsOp::hold, path, 0, 0, 0);
  if (f != nullptr) return static_cast<int>(finish(error_of(f)));
  int h = runtime::host_file_ops.hold(at, name, info);
  if (h >= 0) handle_paths[h] = path, handle_held[h] = true;
  return static_cast<int>(finish(h));
}

int fault_names(int handle) {
  const FaultRule* f = begin(FsOp::names, path_of(handle), 0, 0, 0);
  if (f != nullptr) return static_cast<int>(finish(error_of(f)));
  return static_cast<int>(finish(runtime::host_file_ops.names(handle)));
}

int fault_close(int handle) {
  // Fetched first, because the entry is erased further down.
  std::string path = path_of(handle);
  const FaultRule* f = begin(FsOp::close, path, 0, 0, 0);
  // For an unknown handle the lookup adds an entry with false, which the erase below takes out
  // again.
  events.back().held = handle_held[handle];
  // A failed close still lets the handle go, as the host's close does.
  handle_paths.erase(handle);
  handle_held.erase(handle);
  int r = runtime::host_file_ops.close(handle);
  if (f != nullptr) return static_cast<int>(finish(error_of(f)));
  return static_cast<int>(finish(r));
}

long fault_read(int handle, void* buffer, size_t n, int64_t offset) {
  const FaultRule* f = begin(FsOp::read, path_of(handle), 0, n, offset);
  if (f != nullptr && f->kind == FaultKind::error) return finish(error_of(f));
  // With 1024 bytes asked and partial_bytes 512, take is 512. With partial_bytes at or above n the
  // operation goes through whole, though its event is still marked as faulted.
  size_t take = f != nullptr && f->partial_bytes < n ? f->partial_bytes : n;
  // Nothing to move: the host is not asked, and the caller sees 0, which for a read looks like the
  // end of the file.
  if (take == 0) return finish(0);
  return finish(runtime::host_file_ops.read_at(handle, buffer, take, offset));
}

long fault_write(int handle, const void* buffer, size_t n, int64_t offset) {
  const FaultRule* f = begin(FsOp::write, path_of(handle), 0, n, offset);
  if (f != nullptr && f->kind == FaultKind::error) return finish(error_of(f));
  size_t take = f != nullptr && f->partial_bytes < n ? f->partial_bytes : n;
  if (take == 0) return finish(0);
  // The bytes taken really are stored, so after a partial fault the file holds the first part of
  // the write, as after a torn one.
  return finish(runtime::host_file_ops.write_at(handle, buffer, take, offset));
}

int64_t fault_size(int handle) {
  const FaultRule* f = begin(FsOp::size, path_of(handle), 0, 0, 0);
  if (f != nullptr) return finish(error_of(f));
  return finish(static_cast<long>(runtime::host_file_ops.size(handle)));
}

int fault_truncate(int handle, int64_t len) {
  // The new length goes into the event's offset, where describe looks for it.
  const FaultRule* f = begin(FsOp::truncate, path_of(handle), 0, 0, len);
  if (f != nullptr) return static_cast<int>(finish(error_of(f)));
  return static_cast<int>(finish(runtime::host_file_ops.truncate(handle, len)));
}

int fault_sync(int handle) {
  const FaultRule* f = begin(FsOp::sync, path_of(handle), 0, 0, 0);
  if (f != nullptr) return static_cast<int>(finish(error_of(f)));
  return static_cast<int>(finish(runtime::host_file_ops.sync(handle)));
}

int fault_sync_dir(int at) {
  const FaultRule* f = begin(FsOp::sync_dir, path_of(at), 0, 0, 0);
  if (f != nullptr) return static_cast<int>(finish(error_of(f)));
  return static_cast<int>(finish(runtime::host_file_ops.sync_dir(at)));
}

int fault_try_lock(int handle) {
  const FaultRule* f = begin(FsOp::lock, path_of(handle), 0, 0, 0);
  if (f != nullptr) return static_cast<int>(finish(error_of(f)));
  return static_cast<int>(finish(runtime::host_file_ops.try_lock(handle)));
}

int fault_unlock(int handle) {
  const FaultRule* f = begin(FsOp::unlock, path_of(handle), 0, 0, 0);
  if (f != nullptr) return static_cast<int>(finish(error_of(f)));
  return static_cast<int>(finish(runtime::host_file_ops.unlock(handle)));
}

int fault_kind(int at, const char* name) {
  const FaultRule* f = begin(FsOp::kind, path_in(at, name), 0, 0, 0);
  if (f != nullptr) return static_cast<int>(finish(error_of(f)));
  return static_cast<int>(finish(runtime::host_file_ops.kind(at, name)));
}

int fault_list_dir(int at, void (*each)(void* ctx, const char* name), void* ctx) {
  const FaultRule* f = begin(FsOp::list_dir, path_of(at), 0, 0, 0);
  if (f != nullptr) return static_cast<int>(finish(error_of(f)));
  return static_cast<int>(finish(runtime::host_file_ops.list_dir(at, each, ctx)));
}

int fault_lock_held(int handle) {
  const FaultRule* f = begin(FsOp::lock_held, path_of(handle), 0, 0, 0);
  if (f != nullptr) return static_cast<int>(finish(error_of(f)));
  return static_cast<int>(finish(runtime::host_file_ops.lock_held(handle)));
}

int fault_may_create(int at) {
  const FaultRule* f = begin(FsOp::may_create, path_of(at), 0, 0, 0);
  if (f != nullptr) return static_cast<int>(finish(error_of(f)));
  return static_cast<int>(finish(runtime::host_file_ops.may_create(at)));
}

int fault_read_link(const char* path, runtime::LinkInfo* info) {
  // This operation has no directory handle, so the path is logged just as it was given.
  const FaultRule* f = begin(FsOp::read_link, path, 0, 0, 0);
  if (f != nullptr) return static_cast<int>(finish(error_of(f)));
  return static_cast<int>(finish(runtime::host_file_ops.read_link(path, info)));
}

// An operation added to FileOps needs a wrapper and an entry here, or it is neither logged nor
// faulted.
const runtime::FileOps fault_file_ops = {.open = fault_open, .close = fault_close, .read_at = fault_read,
                                         .write_at = fault_write, .size = fault_size,
                                         .truncate = fault_truncate, .sync = fault_sync,
                                         .sync_dir = fault_sync_dir, .try_lock = fault_try_lock,
                                         .unlock = fault_unlock, .kind = fault_kind,
                                         .list_dir = fault_list_dir,
                                         .lock_held = fault_lock_held, .may_create = fault_may_create,
                                         .read_link = fault_read_link, .hold = fault_hold,
                                         .names = fault_names};

}  // namespace

// Counts operations of every kind together, from 0: fault_at(4, ...) hits the fifth after the
// start, and only that one. The op in the rule is ignored because any_op is set.
FaultRule fault_at(long n, FaultKind kind, int host_errno, size_t partial_bytes) {
  return {n, 1, kind, host_errno, partial_bytes, true, FsOp::open, ""};
}

// Here first and count run over the matching operations only, so a rule can mean the second write
// to one file whatever happens between.
FaultRule fault_matching(FsOp op, const std::string& path_part, long first, long count, FaultKind kind,
                         int host_errno, size_t partial_bytes) {
  return {first, count, kind, host_errno, partial_bytes, false, op, path_part};
}

void fault_fs_start(const std::vector<FaultRule>& new_rules) {
  rules.clear();
  // Waiting actions go as well, so fault_fs_before has to be called after this.
  actions.clear();
  for (const FaultRule& r : new_rules) rules.push_back({r, 0});
  events.clear();
  // Forgets the handles without closing them: a run before this one has to be ended with
  // fault_fs_stop first.
  handle_paths.clear();
  handle_held.clear();
  faults = 0;
  runtime::file_ops = fault_file_ops;
}

// Actions fire in the order they were added, each for one operation; one whose operation never
// comes is simply dropped at the next start.
void fault_fs_before(FsOp op, const std::string& path_part, std::function<void()> action) {
  actions.push_back({op, path_part, std::move(action)});
}

void fault_fs_stop() {
  // From here on the closes below go straight to the host and leave no events, so the record ends
  // with the run's own operations.
  runtime::file_ops = runtime::host_file_ops;
  // What a run left open the end of its process would close.
  for (const auto& h : handle_paths) runtime::host_file_ops.close(h.first);
  handle_paths.clear();
  handle_held.clear();
}

// The live list, not a copy: further operations add to it and the next start empties it, so copy
// what has to last.
const std::vector<FsEvent>& fs_events() { return events; }

int fs_faults() { return faults; }

const char* fs_op_name(FsOp op) {
  // Without a default a compiler can warn when an FsOp has no name yet.
  switch (op) {
    case FsOp::open: return "open";
    case FsOp::close: return "close";
    case FsOp::read: return "read";
    case FsOp::write: return "write";
    case FsOp::size: return "size";
    case FsOp::truncate: return "truncate";
    case FsOp::sync: return "sync";
    case FsOp::sync_dir: return "sync_dir";
    case FsOp::lock: return "lock";
    case FsOp::unlock: return "unlock";
    case FsOp::lock_held: return "lock_held";
    case FsOp::may_create: return "may_create";
    case FsOp::kind: return "kind";
    case FsOp::list_dir: return "list_dir";
    case FsOp::read_link: return "read_link";
    case FsOp::hold: return "hold";
    case FsOp::names: return "names";
  }
  return "?";
}

// A faulted write of 45 bytes at offset 90 that gave -5 reads "write 45 at 90 DATA/HISTORY.DAT ->
// -5 (faulted)".
std::string describe(const FsEvent& e) {
  // Holds only the operation and its numbers; the path is joined on as a string, so its length
  // does not matter.
  char s[96];
  switch (e.op) {
    case FsOp::open: std::snprintf(s, sizeof s, "open(mode %d)", e.mode); break;
    case FsOp::read:
    case FsOp::write:
      std::snprintf(s, sizeof s, "%s %zu at %lld", fs_op_name(e.op), e.bytes, static_cast<long long>(e.offset));
      break;
    case FsOp::truncate: std::snprintf(s, sizeof s, "truncate to %lld", static_cast<long long>(e.offset)); break;
    default: std::snprintf(s, sizeof s, "%s", fs_op_name(e.op)); break;
  }
  return std::string(s) + " " + e.path + " -> " + std::to_string(e.result) + (e.faulted ? " (faulted)" : "");
}

// Compares the whole last part of the path, letter case aside: "DATA/LASTON.DAT" is named by
// "laston.dat", while "old-laston.dat" is not.
bool names_file(const std::string& path, const char* name) {
  size_t slash = path.find_last_of('/');
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string want = name;
  if (last.size() != want.size()) return false;
  for (size_t i = 0; i < last.size(); ++i)
    if (lower(last[i]) != lower(want[i])) return false;
  return true;
}

size_t partial_bytes_for(const FaultVariant& v, size_t asked) {
  // half_of_asked is a marker and not a size. Half is rounded down: of 45 bytes 22 are moved, of a
  // single byte none.
  return v.partial_bytes == half_of_asked ? asked / 2 : v.partial_bytes;
}

// The error numbers come from host_errors, so the same tables serve hosts that number their errors
// differently.
const std::vector<FaultVariant> open_failures = {
    {"access denied", FaultKind::error, host_errors.access_denied, 0, 5},
    {"no handle free", FaultKind::error, host_errors.too_many_open_files, 0, 4},
    {"write-protected", FaultKind::error, host_errors.write_protected, 0, 150},
    {"drive not ready", FaultKind::error, host_errors.drive_not_ready, 0, 152},
};
// The partial variants carry no errno: the read succeeds but gives too little, and the caller has
// to notice from the count.
const std::vector<FaultVariant> record_read_failures = {
    {"I/O error", FaultKind::error, host_errors.device_fault, 0, 162},
    {"short read", FaultKind::partial, 0, half_of_asked, 100},
    {"nothing read", FaultKind::partial, 0, 0, 100},
};
// The torn variants leave different amounts behind: half, one byte or nothing. For a write of a
// single byte, half is nothing and the one-byte variant stores it whole.
const std::vector<FaultVariant> write_failures = {
    {"I/O error", FaultKind::error, host_errors.device_fault, 0, 162},
    {"disk full (ENOSPC)", FaultKind::error, host_errors.disk_full, 0, 101},
    {"torn write", FaultKind::partial, 0, half_of_asked, 101},
    {"torn after one byte", FaultKind::partial, 0, 1, 101},
    {"disk full (nothing stored)", FaultKind::partial, 0, 0, 101},
};
const std::vector<FaultVariant> device_failures = {{"I/O error", FaultKind::error, host_errors.device_fault, 0, 162}};
const std::vector<FaultVariant> sync_failures = {
    {"I/O error", FaultKind::error, host_errors.device_fault, 0, 162},
    {"disk full", FaultKind::error, host_errors.disk_full, 0, 101},
    {"quota or the other disk-full code", FaultKind::error, host_errors.disk_full_other, 0, 101},
};
// A close stores too: NFS reports there the writes it delayed.
const std::vector<FaultVariant> close_failures = {
    {"I/O error", FaultKind::error, host_errors.device_fault, 0, 162},
    {"disk full", FaultKind::error, host_errors.disk_full, 0, 101},
    {"quota or the other disk-full code", FaultKind::error, host_errors.disk_full_other, 0, 101},
};
// A look refused is a refusal and an I/O error its own code: neither says the name is absent.
const std::vector<FaultVariant> lookup_failures = {
    {"access denied", FaultKind::error, host_errors.access_denied, 0, 5},
    {"I/O error", FaultKind::error, host_errors.device_fault, 0, 162},
};

}  // namespace testing_support
