/*
 * Keeps noted handles with copies of their paths in a fixed table, whose first open_count entries
 * are the live ones; lookups scan just those.
 */
#include "runtime/open_files.h"

#include <cstring>

#include "runtime/dos_name.h"
#include "runtime/file_ops.h"

namespace runtime {

struct OpenFile {
  int handle;
  char path[host_path_max];
};

static OpenFile open_handles[max_open_files];
static int open_count = 0;

bool note_open(int handle, const char* path) {
  if (open_count == max_open_files) return false;
  OpenFile& f = open_handles[open_count++];
  f.handle = handle;
  size_t n = std::strlen(path);
  if (n >= sizeof f.path) n = sizeof f.path - 1;
  std::memcpy(f.path, path, n);
  f.path[n] = '\0';
  return true;
}

void note_closed(int handle) {
  for (int i = 0; i < open_count; ++i) {
    if (open_handles[i].handle != handle) continue;
    // The last entry fills the gap, so order is lost: 5, 7, 9 without 5 becomes 9, 7.
    open_handles[i] = open_handles[--open_count];
    return;
  }
}

// The pointer leads into the table itself, so a later note_closed can put another file's path
// behind it.
const char* open_file_path(int handle) {
  for (int i = 0; i < open_count; ++i)
    if (open_handles[i].handle == handle) return open_handles[i].path;
  return "";
}

void close_open_files() {
  while (open_count > 0) file_ops.close(open_handles[--open_count].handle);
}

}  // namespace runtime
