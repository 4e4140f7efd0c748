/*
 * Tells what a run would do to laston.dat in the current directory and turns the answer into
 * printed lines and an exit code. run_check switches judging on before anything is opened, lets
 * note_main_directory add its note, then passes control to check_laston, which drives the run's
 * own open step and reads the outcome from the step's failure, the judgment and the file's
 * account. The code it returns decides both the verdict and the exit code. Output is built in one
 * shared line, so a line has to be finished before a called function starts its own.
 */
#include "initializer/check.h"

#include "errors/diagnosis/check_report.h"
#include "errors/diagnosis/check_findings.h"
#include "errors/diagnosis/judging_ops.h"
#include "errors/diagnosis/describe.h"
#include "initializer/steps.h"
#include "logon/data_directory.h"
#include "logon/records.h"
#include "runtime/command_line.h"
#include "runtime/dos_name.h"
#include "runtime/io_codes.h"
#include "runtime/lock_wait.h"
#include "runtime/record_file.h"

namespace initializer {

namespace {

console::ReportLine line;
// Only the laston file in it is used here: the time fields and the record stay untouched, since a
// check composes nothing.
RunState run;

// The run's creation, through the run's own step over the judging table: laston.dat by its bare
// name, an entry in any case reused, else made anew. Returns the code the creation would meet, 0
// when it would succeed.
int16_t check_laston(bool& creates, int64_t& callers) {
  const char* label = "laston.dat: ";
  creates = false;
  callers = -1;
  runtime::StepFailure failed{0, 0, 0};
  // Cleared just before the step, so that the creation count and lock code read below belong to
  // this open alone.
  errors::clear_judgment();
  open_laston(run, failed);
  const errors::Judgment& judged = errors::judgment();
  runtime::OpenAccount& account = run.laston.account;
  const runtime::NameResolution& found = account.found;
  // A lock another run holds is answered as taken, so the step goes on: its 5 is the judgment's.
  int16_t code = failed.code != 0 ? failed.code : judged.lock_code;
  if (judged.creates > 0) {
    creates = true;
    // A refused creation leaves the handle negative, and then there is nothing to close. The
    // close's own result is fetched and dropped, so it cannot be taken for the answer, which is
    // already in code.
    if (run.laston.handle >= 0) runtime::close(run.laston);
    runtime::io_result();
    console::report_start(line, label);
    console::report_add(line, "none in the current directory (any case); a run would create it");
    console::report_finish(line);
    console::report_start(line, label);
    if (code == 0) {
      console::report_add(line, "the current directory allows a new file");
    } else {
      console::report_add(line, "the current directory allows no new file:");
      errors::report_add_code(line, code);
    }
    console::report_finish(line);
    return code;
  }
  console::report_start(line, label);
  // The name itself did not resolve, so there is no path to report on and the lookup's code is the
  // result.
  if (found.code != 0) {
    // In the failure line's words.
    errors::describe(line, account);
    console::report_add(line, ":");
    errors::report_add_code(line, found.code);
    console::report_finish(line);
    return found.code;
  }
  console::report_add(line, "found as ");
  errors::report_add_path(line, found.path);
  console::report_finish(line);

  bool waited = account.waited;
  errors::report_case_twins(label, found.path);
  int16_t link_code = errors::report_links_met(label, account);
  if (waited) errors::report_busy(label);
  // The first code found wins: the file's other names are looked at only when the links gave none.
  // A code kept here also suppresses the explanation of a refusal further down, which would come
  // on top of one already printed.
  if (link_code == 0) link_code = errors::report_names(label, found.path, account.open_names);
  console::report_start(line, label);
  if (run.laston.handle < 0) {
    console::report_add(line, "this user may not replace it here:");
    errors::report_add_code(line, code);
    console::report_finish(line);
    if (errors::refusal_explained(code) && link_code == 0) errors::report_denied(label, account);
    return code;
  }
  int64_t bytes = runtime::byte_size(run.laston);
  // The line started above is still open. When the size is had, it goes on that line and a new one
  // is started; when not, the same line takes the next sentence and callers stays -1, which makes
  // the verdict leave the count out.
  if (runtime::io_result() == 0) {
    errors::report_add_records(line, bytes, logon::last_caller_record_size);
    console::report_finish(line);
    console::report_start(line, label);
    // Whole records only: a file of two records and a few stray bytes counts as 2 callers.
    callers = bytes / logon::last_caller_record_size;
  }
  console::report_add(line, "this user may replace it here: the run's own open succeeded");
  console::report_finish(line);
  // The code can be nonzero even though the open succeeded, when it came from the lock and not
  // from the step.
  errors::report_lock(label, judged.lock_held, code);
  runtime::close(run.laston);
  runtime::io_result();
  return code;
}

// Kelpward belongs in the data directory; a renegade.dat here means the BBS's main directory,
// where a new laston.dat is never read. Names the data directory that renegade.dat gives, found
// as Torvane's run finds it. Reads renegade.dat only.
void note_main_directory() {
  char path[runtime::host_path_max];
  if (runtime::resolve_dos_name("renegade.dat", false, path, sizeof path) != 0) return;
  console::report_start(line, "note: this directory holds renegade.dat: it is the BBS's main directory");
  console::report_finish(line);
  runtime::RecordFile f;
  runtime::assign(f, "renegade.dat");
  runtime::reset_read_only(f, logon::system_record_size);
  static logon::SystemRecord system;
  runtime::read_record(f, &system);
  // One look at the result covers both the open and the read.
  bool read = runtime::io_result() == 0;
  if (f.handle >= 0) runtime::close(f);
  runtime::io_result();
  runtime::Text name{};
  char host_name[256];
  char directory[runtime::host_path_max];
  console::report_start(line, "note: laston.dat belongs in the data directory");
  // A record that could not be read is treated like one that gives no usable name: the note then
  // ends after its first sentence.
  int16_t code = read ? logon::look_up_data_directory(system, "laston.dat", name, host_name, directory, sizeof directory)
                      : logon::data_file_unnamed;
  if (code != logon::data_file_unnamed) {
    if (code == 0) {
      console::report_add(line, ", ");
      errors::report_add_path(line, directory);
    } else {
      console::report_add(line, " that renegade.dat names, \"");
      // The data path is stored with its length in byte 0 and its text from byte 1, so a length of
      // 8 prints bytes 1 to 8.
      console::report_add_cp437(line, system.bytes + 1, system.bytes[0]);
      console::report_add(line, "\"");
    }
  }
  console::report_finish(line);
}

}  // namespace

int run_check() {
  errors::start_judging();
  console::report_start(line, "current directory: ");
  errors::report_add_path(line, ".");
  console::report_finish(line);
  bool creates = false;
  int64_t callers = -1;
  note_main_directory();
  int16_t code = check_laston(creates, callers);
  console::report_start(line, "verdict: ");
  // A creation that would be refused has creates set too, but with a nonzero code, so it falls
  // through to the failure verdict.
  if (code == 0 && creates) {
    console::report_add(line, "a run would create laston.dat with one fresh record (exit code 0)");
  } else if (code == 0) {
    console::report_add(line, "a run would replace laston.dat");
    if (callers >= 0) {
      console::report_add(line, " (");
      console::report_add_number(line, callers);
      console::report_add(line, callers == 1 ? " caller)" : " callers)");
    }
    console::report_add(line, " with a fresh one (exit code 0)");
  } else {
    console::report_add(line, "a run would fail with");
    errors::report_add_code(line, code);
    console::report_add(line, " and the standard message (exit code ");
    console::report_add_number(line, code);
    console::report_add(line, ")");
  }
  console::report_finish(line);
  errors::stop_judging();
  // Asked last, after the verdict is out: a line that could not be written overrides whatever code
  // was found.
  return console::report_written() ? code : runtime::exit_unwritten;
}

}  // namespace initializer
