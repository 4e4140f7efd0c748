// What a run would see of a host error: the I/O code of a table entry's result, or of a record
// file's open. For the host-error tests of both hosts.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/io_codes.h"

namespace testing_support {

// The I/O code of what a table entry gave back (0 when it worked).
int16_t code_of(long result, runtime::HostOp op);
// The code a record file's open (reset, or rewrite when creating) gives for a DOS name; the file
// is closed again and no code is left pending.
int16_t record_open_code(const std::string& name, bool creating = false);

}  // namespace testing_support
