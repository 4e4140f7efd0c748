// The pending I/O code of the run. The host-error table lives beside each platform's file operations.
#include "runtime/io_codes.h"

namespace runtime {

static int16_t pending = 0;

int16_t io_result() {
  int16_t code = pending;
  pending = 0;
  return code;
}

int16_t io_pending() { return pending; }

void set_io_error(int16_t code) {
  if (pending == 0) pending = code;
}

void clear_io_error() { pending = 0; }

}  // namespace runtime
