// Prints the exit codes each program can end with, from the programs' own tables and the host-error
// mapping itself, one line a program: "torvane: 0 1 2 ...". packaging/check-exit-codes.sh compares
// them with the README's table and each manual page's EXIT STATUS.
#include <cstdio>
#include <set>

#include "initializer/exit_codes.h"
#include "logon/exit_codes.h"
#include "runtime/io_codes.h"

namespace {

// Every code a host error can become: the mapping asked for each errno value, at an open and at a
// write (a full disk is 101 only on a write).
std::set<int> host_codes() {
  std::set<int> codes;
  for (int host_errno = 1; host_errno < 4096; ++host_errno)
    for (runtime::HostOp op : {runtime::HostOp::open, runtime::HostOp::write})
      codes.insert(runtime::host_error_code(host_errno, op));
  return codes;
}

template <size_t own_n, size_t never_n>
void print(const char* program, const int16_t (&own)[own_n], const int16_t (&never_met)[never_n]) {
  std::set<int> codes = host_codes();
  for (int16_t c : never_met) codes.erase(c);
  codes.insert(own, own + own_n);
  std::printf("%s:", program);
  for (int c : codes) std::printf(" %d", c);
  std::printf("\n");
}

}  // namespace

int main() {
  print("torvane", logon::own_exit_codes, logon::host_codes_never_met);
  print("kelpward", initializer::own_exit_codes, initializer::host_codes_never_met);
  return 0;
}
