#include "errors/diagnosis/failure_line.h"

#include <type_traits>

#include "console/report_out.h"
#include "errors/diagnosis/check_findings.h"
#include "errors/diagnosis/check_report.h"
#include "errors/diagnosis/describe.h"
#include "runtime/io_codes.h"
#include "runtime/run_end.h"

namespace errors {

namespace {

// All of it plain data: the run end leaves every frame by a jump. The accounts are the files'
// own, in the run's static state: each says what its own open met, whatever opened since.
struct FailureState {
  const char* current_name;  // the file the run works on, or null before the first
  runtime::OpenAccount* current;
  bool failed;  // a run-time error struck and was noted
  int16_t code;
  const char* name;
  runtime::OpenAccount* account;  // the failing file's, or null
  bool log_opened;                      // the exit handler got as far as ERROR.LOG's open
  int16_t log_code;
  runtime::OpenAccount* log_account;
  console::ReportLine line;
};
static_assert(std::is_trivially_destructible_v<FailureState>);

FailureState state;

void add(const char* text) { console::report_add(state.line, text); }

}  // namespace

void reset_failure_line() {
  state.current_name = nullptr;
  state.current = nullptr;
  state.failed = false;
  state.log_opened = false;
}

void working_on(const char* bbs_name, runtime::OpenAccount* account) {
  state.current_name = bbs_name;
  state.current = account;
}

void note_failure(int16_t code) {
  state.failed = true;
  state.code = code;
  state.name = state.current_name != nullptr ? state.current_name : "a file";
  state.account = state.current;
}

void note_log_open(int16_t code, runtime::OpenAccount* account) {
  state.log_opened = true;
  state.log_code = code;
  state.log_account = account;
}

bool write_failure_line(const char* tool, int exit_code) {
  // A run without the exit handler (Kelpward's) ends with its error address standing.
  const runtime::Termination& t = runtime::termination;
  if (!state.failed && (t.error_segment != 0 || t.error_offset != 0)) note_failure(t.exit_code);
  if (!state.failed) return true;
  console::ReportLine& line = state.line;
  line.length = 0;
  line.encoding = console::error_out_encoding();
  add(tool);
  add(": ");
  add(state.name);
  add(" (");
  if (state.account != nullptr) {
    // Asked now, once the run is over: what the host says of the file it refused.
    explain_refusal(*state.account);
    describe(line, *state.account);
  }
  else add("no file was opened yet");
  add("):");
  report_add_code(line, state.code);
  // Where the report went wrong: its open, or a write of it (a full disk, 101).
  int16_t ended = static_cast<int16_t>(exit_code);
  if (state.log_opened && ended != state.code) {
    add(state.log_code != 0 ? "; ERROR.LOG (" : "; the report to ERROR.LOG (");
    explain_refusal(*state.log_account);
    describe(line, *state.log_account);
    if (state.log_code != 0) {
      add(") cannot take the report:");
      report_add_code(line, state.log_code);
      add(", so the run ended with");
    } else {
      add(") failed:");
    }
    report_add_code(line, ended);
  }
  add("; try ");
  add(tool);
  add(" --check\n");
  return console::error_out_write(line.text, line.length);
}

}  // namespace errors
