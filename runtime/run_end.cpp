/*
 * Brings a normal return, a halt and a run-time error together in run_end, which jumps back into
 * run_program instead of returning. The shared termination state is filled in first, may be
 * changed by the hook, and then decides both the message and the exit status. The hook runs first,
 * then before_run_end, then the message, and open files are closed after the jump.
 */
#include "runtime/run_end.h"

#include <unistd.h>

#include <csetjmp>

#include "runtime/io_codes.h"
#include "runtime/open_files.h"

namespace runtime {

Termination termination = {0, 0, 0};

static Hook installed_hook = nullptr;
// There is one frame, so runs cannot nest, and halt and run_error are valid only while run_program
// is active.
static std::jmp_buf run_frame;

static void write_stdout(const char* bytes, int n) {
  while (n > 0) {
    ssize_t put = ::write(1, bytes, static_cast<size_t>(n));
    if (put <= 0) return;
    bytes += put;
    n -= static_cast<int>(put);
  }
}

void (*standard_output)(const char* bytes, int n) = write_stdout;
void (*before_run_end)(bool message_follows) = nullptr;

Hook exchange_hook(Hook hook) {
  Hook previous = installed_hook;
  installed_hook = hook;
  return previous;
}

static void hex4(char* out, uint16_t w) {
  static const char digits[] = "0123456789ABCDEF";
  // The shifts are 12, 8, 4 and 0, so 0x1A2F gives 1, A, 2, F; no terminator is written.
  for (int i = 0; i < 4; ++i) out[i] = digits[(w >> (12 - 4 * i)) & 0x0F];
}

// Calls the hook once (unhooked first, so an error inside it lands here again without it),
// prints the standard message when the error address survived, and leaves the run.
[[noreturn]] static void run_end() {
  clear_io_error();
  Hook hook = installed_hook;
  installed_hook = nullptr;
  if (hook != nullptr) hook();
  // Read after the hook, so a hook that zeroes both words suppresses the message while the exit
  // code stands.
  bool message = termination.error_segment != 0 || termination.error_offset != 0;
  if (before_run_end != nullptr) before_run_end(message);
  if (message) {
    // "Runtime error NNN at SSSS:OOOO." CR LF
    char line[34] = "Runtime error 000 at 0000:0000.";
    // Eight bits fit the three digits: an exit code of 300 prints as 044.
    unsigned code = static_cast<uint16_t>(termination.exit_code) & 0xFF;
    line[14] = static_cast<char>('0' + code / 100);
    line[15] = static_cast<char>('0' + code / 10 % 10);
    line[16] = static_cast<char>('0' + code % 10);
    hex4(line + 21, termination.error_segment);
    hex4(line + 26, termination.error_offset);
    line[31] = '\r';
    line[32] = '\n';
    standard_output(line, 33);
  }
  std::longjmp(run_frame, 1);
}

int run_program(void (*body)()) {
  termination = {0, 0, 0};
  clear_io_error();
  if (setjmp(run_frame) == 0) {
    body();
    termination.exit_code = 0;
    run_end();
  }
  // The hook may have installed another one while it ran; that one must not reach the next run.
  installed_hook = nullptr;
  close_open_files();
  return static_cast<uint16_t>(termination.exit_code) & 0xFF;
}

void halt(int16_t exit_code) {
  // The error address is left alone, so a halt inside the hook after a run-time error still prints
  // the message, with the new code.
  termination.exit_code = exit_code;
  run_end();
}

void run_error(int16_t code, uint16_t segment, uint16_t offset) {
  termination.exit_code = code;
  termination.error_segment = segment;
  termination.error_offset = offset;
  run_end();
}

void check_io_at(uint16_t segment, uint16_t offset) {
  int16_t code = io_result();
  if (code != 0) run_error(code, segment, offset);
}

}  // namespace runtime
