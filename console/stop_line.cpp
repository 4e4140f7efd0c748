// The line on standard error after a run that a stop ended with 255: the run gives the screen
// no word of it (a break shows "^C" at most), so the shell, a batch file or its log learns here
// why the code came.
#include <cstring>

#include "console/console.h"
#include "console/report_out.h"
#include "console/stop_words.h"

namespace console {

namespace {

const char* stop_words(StopCause cause) {
  switch (cause) {
    case StopCause::break_key: return "stopped by the break key (Ctrl-C)";
    case StopCause::interrupt: return "stopped by an interrupt signal (SIGINT)";
    case StopCause::terminate: return terminate_words;
    case StopCause::hang_up: return "stopped by a hang-up (SIGHUP)";
    case StopCause::input_end: return "stopped: standard input ended before an answer";
    case StopCause::none: break;
  }
  return nullptr;
}

}  // namespace

bool write_stop_line(const char* tool, int exit_code) {
  const char* words = exit_code == 255 ? stop_words(stop_cause()) : nullptr;
  if (words == nullptr) return true;
  char line[128];
  size_t n = 0;
  for (const char* piece : {tool, ": ", words, "; exit code 255\n"}) {
    size_t length = std::strlen(piece);
    if (length > sizeof line - n) return false;
    std::memcpy(line + n, piece, length);
    n += length;
  }
  return error_out_write(line, n);
}

}  // namespace console
