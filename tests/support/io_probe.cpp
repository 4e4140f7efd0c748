/*
 * Turns host errors into a run's I/O codes, from a raw result or by really opening a record file.
 */
#include "tests/support/io_probe.h"

#include "runtime/record_file.h"

namespace testing_support {

int16_t code_of(long result, runtime::HostOp op) {
  return result < 0 ? runtime::host_error_code(static_cast<int>(-result), op) : 0;
}

int16_t record_open_code(const std::string& name, bool creating) {
  runtime::RecordFile f{};
  runtime::assign(f, name.c_str());
  if (creating) {
    runtime::rewrite(f, 92);
  } else {
    runtime::reset(f, 92);
  }
  // Taken before the close, whose own outcome must not pass for the open's.
  int16_t code = runtime::io_result();
  if (f.handle >= 0) runtime::close(f);
  runtime::clear_io_error();
  return code;
}

}  // namespace testing_support
