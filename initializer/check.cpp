#include "initializer/check.h"

#include "console/check_report.h"
#include "errors/check_findings.h"
#include "logon/records.h"
#include "runtime/command_line.h"
#include "runtime/dos_name.h"
#include "runtime/file_access.h"
#include "runtime/file_ops.h"
#include "runtime/io_codes.h"
#include "runtime/lock_wait.h"

namespace initializer {

namespace {

console::ReportLine line;
char path[runtime::host_path_max];

// The run's creation: laston.dat by its bare name, an entry in any case reused, else made anew.
// Returns the code the creation would meet, 0 when it would succeed.
int16_t check_laston() {
  const char* label = "laston.dat: ";
  int16_t found = runtime::resolve_dos_name("laston.dat", false, path, sizeof path);
  if (found == runtime::io_file_not_found) {
    console::report_start(line, label);
    console::report_add(line, "none in the current directory (any case); a run would create it");
    console::report_finish(line);
    int16_t code = errors::creation_code(".");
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
  if (found == runtime::io_access_denied) {
    console::report_add(line, "cannot be known: the current directory cannot be listed, and another case of the "
                              "name may be there; a run ends rather than make a second file beside it:");
    errors::report_add_code(line, found);
    console::report_finish(line);
    return found;
  }
  if (found != 0) {
    console::report_add(line, "cannot be looked up:");
    errors::report_add_code(line, found);
    console::report_finish(line);
    return found;
  }
  console::report_add(line, "found as ");
  errors::report_add_path(line, path);
  console::report_finish(line);

  errors::report_links(label, path);
  errors::report_busy(label, path, runtime::open_read_write);
  // The run's own open of an existing file, reading and writing, waited for as a run waits;
  // closed at once, nothing cut.
  int handle = runtime::open_with_wait(path, runtime::open_read_write, runtime::deadline_after(runtime::lock_wait_ms));
  console::report_start(line, label);
  if (handle < 0) {
    int16_t code = runtime::open_failure_code(handle);
    console::report_add(line, "this user may not replace it here:");
    errors::report_add_code(line, code);
    console::report_finish(line);
    return code;
  }
  int64_t bytes = runtime::file_ops.size(handle);
  if (bytes >= 0) {
    errors::report_add_records(line, bytes, logon::last_caller_record_size);
    console::report_finish(line);
    console::report_start(line, label);
  }
  console::report_add(line, "this user may replace it here (the run's own open succeeded; closed with nothing cut)");
  console::report_finish(line);
  int16_t code = errors::report_lock(label, handle);
  runtime::file_ops.close(handle);
  return code;
}

}  // namespace

int run_check() {
  console::report_start(line, "current directory: ");
  console::report_add_host(line, errors::current_directory());
  console::report_finish(line);
  int16_t code = check_laston();
  console::report_start(line, "verdict: ");
  if (code == 0) {
    console::report_add(line, "a run here would replace laston.dat with one fresh record (exit code 0)");
  } else {
    console::report_add(line, "a run would fail with");
    errors::report_add_code(line, code);
    console::report_add(line, " and the standard message (exit code ");
    console::report_add_number(line, code);
    console::report_add(line, ")");
  }
  console::report_finish(line);
  return console::report_written() ? code : runtime::exit_unwritten;
}

}  // namespace initializer
