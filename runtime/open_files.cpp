/*
 * Keeps the noted handles packed in the first open_count slots, in no fixed order.
 */
#include "runtime/open_files.h"

#include "runtime/file_ops.h"

namespace runtime {

static int open_handles[max_open_files];
static int open_count = 0;

bool note_open(int handle) {
  if (open_count == max_open_files) return false;
  open_handles[open_count++] = handle;
  return true;
}

void note_closed(int handle) {
  for (int i = 0; i < open_count; ++i) {
    if (open_handles[i] != handle) continue;
    // The last handle fills the gap; a closed handle in the last slot just drops off.
    open_handles[i] = open_handles[--open_count];
    return;
  }
}

void close_open_files() {
  while (open_count > 0) file_ops.close(open_handles[--open_count]);
}

}  // namespace runtime
