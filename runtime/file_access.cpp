#include "runtime/file_access.h"

#include <cstring>

#include "runtime/dos_name.h"
#include "runtime/file_ops.h"
#include "runtime/held_walk.h"
#include "runtime/link_rules.h"
#include "runtime/lock_wait.h"
#include "runtime/open_files.h"

namespace runtime {

void assign_name(char (&name)[256], const char* from) {
  size_t n = std::strlen(from);
  if (n > 255) n = 255;
  std::memcpy(name, from, n);
  name[n] = '\0';
}

void fail_host(long negative_error, HostOp op) { set_io_error(host_error_code(static_cast<int>(-negative_error), op)); }

int16_t open_failure_code(int failed_open) {
  if (failed_open == open_busy) return io_access_denied;
  return host_error_code(-failed_open, HostOp::open);
}

bool host_directory_of(const char* path, char* out, size_t out_size) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    if (out_size < 2) return false;
    std::strcpy(out, ".");
    return true;
  }
  size_t n = slash == path ? 1 : static_cast<size_t>(slash - path);
  if (n >= out_size) return false;
  std::memcpy(out, path, n);
  out[n] = '\0';
  return true;
}

// A directory this run may create files in but not read (write and search rights only) cannot
// be opened to sync it; the create itself needed no more, so neither does the run.
static bool sync_directory(int held) {
  int r = file_ops.sync_dir(held);
  if (r == 0 || host_error_is_unsyncable(-r) || host_error_code(-r, HostOp::sync) == io_access_denied) return true;
  fail_host(r, HostOp::sync);
  return false;
}

bool sync_handle(int handle) {
  int r = file_ops.sync(handle);
  if (r == 0 || host_error_is_unsyncable(-r)) return true;
  fail_host(r, HostOp::sync);
  return false;
}

// The host path of a named file, as its open resolves the name, and the directory that holds
// it, held (*held: let it go after the open; the caller's own directory when it gave one).
// Returns false with the pending code set.
static bool resolve_named(const char* name, bool creating, const char* directory, int directory_held,
                          char (&path)[host_path_max], int* held, OpenAccount& account) {
  *held = at_current;
  if (name[0] == '\0') {
    set_io_error(io_not_assigned);
    return false;
  }
  int16_t code = 0;
  if (directory != nullptr) {
    code = resolve_in_directory(directory, directory_held, name, creating, path, sizeof path, &account);
  } else {
    code = resolve_dos_name(name, creating, path, sizeof path, held, &account);
  }
  if (code == 0) return true;
  set_io_error(code);
  return false;
}

// The last component of a host path: the name the file has in its directory.
static const char* last_name(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? path : slash + 1;
}

// What an open of path gave, noted among the open files. Returns the handle, or -1 with the
// pending code set.
static int noted(int handle, const char* path, OpenAccount& account) {
  if (handle < 0 && handle != open_busy && host_error_is_loop(-handle)) account.open_loop = true;
  if (handle < 0) {
    set_io_error(open_failure_code(handle));
    return -1;
  }
  if (!note_open(handle, path)) {
    file_ops.close(handle);
    set_io_error(io_too_many_open_files);
    return -1;
  }
  return handle;
}

// A second name another user may have made: refused where the host lets users link files they
// may not write, as another user's link is (5). Returns false, the handle dropped and the
// pending code set, when refused. (A file just created has one name.)
static bool one_name_or_safe(int handle, OpenAccount& account) {
  if (hard_links_protected()) return true;
  int names = file_ops.names(handle);
  if (names == 1 || names == 0) return true;
  if (names > 1) {
    account.open_names = names;
    set_io_error(io_access_denied);
  } else {
    fail_host(names, HostOp::open);
  }
  drop(handle);
  return false;
}

// Starts the account of an open of name afresh.
static void begin_account(OpenAccount& account) {
  account.open_code = 0;
  account.waited = false;
  account.open_loop = false;
  account.open_names = 0;
  account.refusal = refusal_untold;
}

int open_named(const char* name, int mode, bool locked, Deadline by, OpenAccount& account, const char* directory,
               int directory_held, int directory_links) {
  begin_account(account);
  hard_links_protected();  // the host's rule, asked before the run's first open and then kept
  char path[host_path_max];
  int held = at_current;
  if (!resolve_named(name, mode == open_create, directory, directory_held, path, &held, account)) return -1;
  int dir = directory != nullptr ? directory_held : held;
  // One cap of links for the whole walk: those on the way to the directory count too.
  LinkTrail& links = account.found.links;
  if (directory != nullptr) links.count = directory_links;
  int handle = open_with_wait(dir, last_name(path), path, mode, by, &links, &account.waited);
  // Another run made the file between the look and the create: open the one it made.
  if (handle < 0 && handle != open_busy && mode == open_create && host_error_is_exists(-handle))
    handle = open_with_wait(dir, last_name(path), path, mode, by, &links, &account.waited);
  handle = noted(handle, path, account);
  bool ok = handle >= 0 && (mode != open_create || sync_directory(dir));
  let_go(held);
  if (handle >= 0 && !ok) drop(handle);
  if (!ok || !one_name_or_safe(handle, account)) {
    account.open_code = io_pending();
    return -1;
  }
  if (locked) {
    int16_t code = lock_with_wait(handle, by);
    if (code != 0) {
      set_io_error(code);
      drop(handle);
      return -1;
    }
  }
  return handle;
}

bool cut_whole(int handle) {
  int r = file_ops.truncate(handle, 0);
  if (r == 0) return true;
  fail_host(r, HostOp::write);
  drop(handle);
  return false;
}

void drop(int handle) {
  note_closed(handle);
  file_ops.close(handle);
}

void close_handle(int handle) {
  note_closed(handle);
  int r = file_ops.close(handle);
  if (r < 0) fail_host(r, HostOp::close);
}

size_t write_stored(int handle, const void* bytes, size_t n, int64_t offset) {
  long put = file_ops.write_at(handle, bytes, n, offset);
  if (put < 0) {
    fail_host(put, HostOp::write);
    return 0;
  }
  // A short write is decided here only: the disk took fewer bytes, as when it is full.
  if (static_cast<size_t>(put) < n) set_io_error(io_disk_write_error);
  return static_cast<size_t>(put);
}

}  // namespace runtime
