// The exit handler: the termination hook that reports a run-time error in ERROR.LOG and on screen.
#pragma once

#include "runtime/open_account.h"
#include "runtime/pstring.h"

namespace errors {

// Names the tool in the error log and on the error screen; empty until the program sets it.
extern runtime::Str<60> program_title;

// Puts exit_handler in place as the termination hook, keeping the one it replaces to chain to.
void install_exit_handler();

// Run by the run end. After a run-time error: appends a report with rows 1 to 23 of the screen to
// ERROR.LOG, draws the error screen and clears the error address (the exit code stays). After a
// halt with a non-zero code: pauses 1000 ms. After a normal end: nothing. Then runs the previous
// hook. A failing log write ends the run at once as a new run-time error.
void exit_handler();

// What the exit handler's own open of ERROR.LOG meets, for --check: run over the judging table
// (errors/diagnosis/judging_ops.h; put in place here unless it is already), so that nothing is
// made, cut, locked or written, and closed again at once. Its account says where it
// looked; a look that fails comes back as look_failed, not as a run-time error.
struct ErrorLogJudgment {
  bool exists;       // a report would be appended to the log there (else one would be made)
  bool look_failed;  // the test for an existing log fails: a run-time error of its own
  int16_t code;      // 0 when a report could go there, else what the look or the open gives
  runtime::OpenAccount* account;  // what the log's own open (or its look) met
};
ErrorLogJudgment judge_error_log();

// True when a directory entry of that name exists, whatever its attributes; a look that fails
// sets the pending I/O code (console::find_entry), and how it went is kept in *account.
bool entry_exists(const char* name, runtime::OpenAccount* account = nullptr);

}  // namespace errors
