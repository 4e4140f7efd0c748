// Terminal traffic of Torvane's screens, captured in-process: the real run body on the in-memory
// console with keep_output, which records exactly the bytes the terminal device would write.
#pragma once
#include <string>

#include "bench/ideal_encoding.h"

namespace bench {

struct Traffic {
  std::string failure;  // "" when the capture went as planned
  long bytes;           // what the console wrote for the screen
  long finish_bytes;    // what the run end wrote afterwards to leave the terminal sane (not in bytes)
  long run_bytes;       // everything the run wrote
  IdealBytes ideal;
};

// The banner and the first question, up to the wait for the first key, run in bbs_dir.
void banner_traffic(const std::string& bbs_dir, Traffic& t);
// The error panel after a "Y" in bbs_dir, which must lack history.dat: from the failing file
// operation to the end of the exit handler, against the screen that was shown before it.
void error_panel_traffic(const std::string& bbs_dir, Traffic& t);

}  // namespace bench
