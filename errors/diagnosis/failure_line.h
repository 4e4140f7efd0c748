// The failure line: after a run that ended with a run-time error of a file operation, one line on
// standard error names what failed (the file by its BBS name, where its open found it or where
// its walk stopped, as describe.h words the file's own account, and the code in words) and points
// to the tool's --check. The panel, the report and the standard message stay as they are; this
// line comes after all of them, once the terminal is handed back.
#pragma once
#include <cstdint>

#include "runtime/open_account.h"

namespace errors {

// Names the file the run works on from here: the BBS's name for it (a literal), and the account
// of its open (the file's own, or the step's), which must live for the run. The line tells the
// account the cause of a refusal (explain_refusal) before it words it.
void working_on(const char* bbs_name, runtime::OpenAccount* account);

// Forgets every file and failure: the start of a run (install_exit_handler).
void reset_failure_line();

// Called by the exit handler: the run-time error in the termination state has struck, before the
// report is begun (note_failure), and after ERROR.LOG's open, with what that open gave and its
// own account (note_log_open). A run without the exit handler needs neither: write_failure_line
// notes the error that still stands in the termination state.
void note_failure(int16_t code);
void note_log_open(int16_t code, runtime::OpenAccount* account);

// Writes the line for tool ("torvane") to standard error when the run ended with a run-time error
// that note_failure saw; exit_code is what the run ended with (105 or 101 when the report itself
// failed). Returns false when a line was due and could not be written; the caller's exit code
// stays the run's either way.
bool write_failure_line(const char* tool, int exit_code);

}  // namespace errors
