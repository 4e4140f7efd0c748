#include "logon/check.h"

#include <cstring>
#include <type_traits>

#include "errors/check_findings.h"
#include "logon/records.h"
#include "runtime/command_line.h"
#include "runtime/dos_name.h"
#include "runtime/dos_name_host.h"
#include "runtime/file_access.h"
#include "runtime/file_ops.h"
#include "runtime/io_codes.h"
#include "runtime/record_file.h"
#include "runtime/text_file.h"

namespace logon {

namespace {

// What the check found; the first problem is the one a run would end with.
struct CheckState {
  int16_t problem;             // 0: none so far; 1: the setup message; else a run-time error code
  const char* problem_at;      // the file it concerns
  char cwd[runtime::host_path_max];
  char path[runtime::host_path_max];
  runtime::TextFile setup;
  runtime::Text sysop_name, location;
  runtime::RecordFile renegade, history, laston;
  SystemRecord system;
  HistoryRecord day;
  runtime::Text name;
  char host_name[256];
  char data_directory[runtime::host_path_max];  // found once, as the run finds it
  int16_t data_code;                            // what finding it gave
  size_t file_at;                               // where a data file's own name begins in host_name
  bool log_lookup_failed;                       // the exit handler's look for ERROR.LOG fails
  console::ReportLine line;
};
static_assert(std::is_trivially_destructible_v<CheckState>);

CheckState state;

void problem(int16_t code, const char* at) {
  if (state.problem != 0 || code == 0) return;
  state.problem = code;
  state.problem_at = at;
}

console::ReportLine& start(const char* label) {
  console::report_start(state.line, label);
  return state.line;
}

void add(const char* text) { console::report_add(state.line, text); }
void add_number(int64_t n) { console::report_add_number(state.line, n); }
void finish() { console::report_finish(state.line); }

void add_quoted_cp437(const uint8_t* bytes, size_t n) {
  add("\"");
  console::report_add_cp437(state.line, bytes, n);
  add("\"");
}

// The size and record count of an open record file, as a run would count them.
int64_t report_size(const char* label, runtime::RecordFile& f, int32_t record_size) {
  int64_t bytes = runtime::byte_size(f);
  int16_t code = runtime::io_result();
  start(label);
  if (code != 0) {
    add("its size cannot be had:");
    errors::report_add_code(state.line, code);
    finish();
    problem(code, label);
    return -1;
  }
  errors::report_add_records(state.line, bytes, record_size);
  finish();
  return bytes;
}

// Opens a record file as the run does (reading and writing, never creating or cutting), by its
// DOS name or, with a directory, by its name in that host directory, and says how it went: the
// links a run would follow or refuse, a lease that makes it wait. Returns true when it is open.
bool open_as_run(const char* label, runtime::RecordFile& f, const char* directory, const char* dos_name,
                 int32_t record_size) {
  if (directory != nullptr) runtime::assign_in(f, directory, dos_name);
  else runtime::assign(f, dos_name);
  int16_t found = directory != nullptr
                      ? runtime::resolve_in_directory(directory, dos_name, false, state.path, sizeof state.path)
                      : runtime::resolve_dos_name(dos_name, false, state.path, sizeof state.path);
  if (found == runtime::io_file_not_found) {
    start(label);
    add("not found in ");
    char dir[runtime::host_path_max];
    if (directory != nullptr) {
      errors::report_add_path(state.line, directory[0] ? directory : ".");
    } else if (runtime::resolve_dos_name(dos_name, true, dir, sizeof dir) == 0) {
      errors::directory_of(dir, dir, sizeof dir);
      errors::report_add_path(state.line, dir);
    } else {
      add("its directory");
    }
    add(" (any case):");
    errors::report_add_code(state.line, found);
    finish();
    problem(found, label);
    return false;
  }
  if (found != 0) {
    start(label);
    if (found == runtime::io_access_denied)
      add("cannot be known: its directory cannot be listed, and another case of the name may be there:");
    else
      add(found == runtime::io_path_not_found ? "its directory cannot be found:" : "cannot be looked up:");
    errors::report_add_code(state.line, found);
    finish();
    problem(found, label);
    return false;
  }
  start(label);
  add("found as ");
  errors::report_add_path(state.line, state.path);
  finish();
  errors::report_links(label, state.path);
  errors::report_busy(label, state.path, runtime::open_read_write);
  runtime::reset(f, record_size);
  int16_t code = runtime::io_result();
  start(label);
  if (code != 0) {
    add("a run cannot open it for reading and writing:");
    errors::report_add_code(state.line, code);
    finish();
    problem(code, label);
    return false;
  }
  add("a run can write it (its own open, for reading and writing, succeeded; closed with no byte written)");
  finish();
  return true;
}

// A data file, in the data directory found once (report_data_directory).
bool open_data_file(const char* label, runtime::RecordFile& f, int32_t record_size) {
  if (state.data_code != 0) {
    problem(state.data_code, label);
    return false;
  }
  return open_as_run(label, f, state.data_directory, state.host_name + state.file_at, record_size);
}

void check_setup() {
  const char* label = "torvane.cfg: ";
  int16_t found = runtime::resolve_dos_name("torvane.cfg", false, state.path, sizeof state.path);
  if (found != 0) {
    start(label);
    add(found == runtime::io_file_not_found ? "not found in the current directory (any case):"
                                            : "cannot be looked up:");
    errors::report_add_code(state.line, found);
    finish();
    problem(found, label);
    return;
  }
  start(label);
  add("found as ");
  errors::report_add_path(state.line, state.path);
  finish();
  errors::report_links(label, state.path);
  errors::report_busy(label, state.path, runtime::open_read);
  runtime::assign(state.setup, "torvane.cfg");
  runtime::reset(state.setup);
  int16_t code = runtime::io_result();
  if (code == 0) {
    runtime::read_line(state.setup, state.sysop_name);
    code = runtime::io_result();
  }
  if (code == 0) {
    runtime::read_line(state.setup, state.location);
    code = runtime::io_result();
  }
  if (state.setup.handle >= 0) {
    runtime::close(state.setup);
    if (code == 0) code = runtime::io_result();
    runtime::io_result();
  }
  if (code != 0) {
    start(label);
    add("cannot be read:");
    errors::report_add_code(state.line, code);
    finish();
    problem(code, label);
    return;
  }
  // The run's later test: an ordinary file, as a search for archive entries finds it; a look that
  // fails is a run-time error there, not the setup message.
  int kind = runtime::file_ops.kind(state.path);
  if (kind < 0 && !runtime::host_error_is_absent(-kind)) {
    int16_t looked = runtime::host_error_code(-kind, runtime::HostOp::open);
    start(label);
    add("the run's test for an ordinary file cannot look at it:");
    errors::report_add_code(state.line, looked);
    finish();
    problem(looked, label);
    return;
  }
  bool ordinary = kind == runtime::entry_file;
  start(label);
  if (ordinary) {
    add("an ordinary file");
  } else {
    add("not an ordinary file: after the first Y a run ends with \"TORVANE.CFG not found.\" (exit code 1)");
    problem(1, label);
  }
  finish();
  // As the new record stores them: cut to its fields, colour codes kept.
  size_t name_length = state.sysop_name.length < 36 ? state.sysop_name.length : 36;
  size_t location_length = state.location.length < 30 ? state.location.length : 30;
  start("sysop name: ");
  add_quoted_cp437(state.sysop_name.chars, name_length);
  if (name_length < state.sysop_name.length) add(" (cut to 36 characters)");
  finish();
  start("location: ");
  add_quoted_cp437(state.location.chars, location_length);
  if (location_length < state.location.length) add(" (cut to 30 characters)");
  finish();
}

// Names the directory components of a data path, '/' between them, as a host shows them.
void add_components(const uint8_t* text, size_t n, size_t from) {
  bool first = true;
  size_t i = from;
  while (i < n) {
    size_t j = i;
    while (j < n && text[j] != '\\' && text[j] != '/') ++j;
    if (j > i) {
      if (!first) add("/");
      console::report_add_cp437(state.line, text + i, j - i);
      first = false;
    }
    i = j + 1;
  }
}

// The directory part of the data path (up to its last separator): the directories the
// resolver walks.
size_t directory_part(const uint8_t* text, size_t n) {
  size_t last = n;
  while (last > 0 && text[last - 1] != '\\' && text[last - 1] != '/') --last;
  return last;
}

size_t count_components(const uint8_t* text, size_t n, size_t from) {
  size_t count = 0;
  size_t i = from;
  while (i < n) {
    size_t j = i;
    while (j < n && text[j] != '\\' && text[j] != '/') ++j;
    if (j > i) ++count;
    i = j + 1;
  }
  return count;
}

// For a path that does not resolve: the first directory that is missing and where it was looked for.
void report_missing_part(const uint8_t* text, size_t dir_end, size_t from, bool absolute) {
  char prefix[runtime::host_path_max];
  char where[runtime::host_path_max];
  std::strcpy(where, absolute ? "/" : "");
  size_t i = from;
  while (i < dir_end) {
    size_t j = i;
    while (j < dir_end && text[j] != '\\' && text[j] != '/') ++j;
    if (j > i) {
      std::memcpy(prefix, text, j);
      prefix[j] = '\0';
      char found[runtime::host_path_max];
      bool is_directory = runtime::resolve_dos_name(prefix, false, found, sizeof found) == 0 &&
                          runtime::file_ops.kind(found) == runtime::entry_directory;
      if (!is_directory) {
        add("`");
        console::report_add_cp437(state.line, text + i, j - i);
        add("`: no directory of that name (any case) in ");
        errors::report_add_path(state.line, where);
        return;
      }
      std::strcpy(where, found);
    }
    i = j + 1;
  }
  add("a directory on the way cannot be entered");
}

// How the data path becomes a host directory, and by which rule; or where it goes wrong.
void report_data_directory() {
  const uint8_t* text = state.system.bytes + 1;
  size_t n = state.system.bytes[0];
  size_t dir_end = directory_part(text, n);
  bool has_drive = n >= 2 && text[1] == ':' &&
                   ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
  size_t start_at = has_drive ? 2 : 0;
  bool rooted = n > start_at && (text[start_at] == '\\' || text[start_at] == '/');
  bool host_absolute = !has_drive && n > 0 && text[0] == '/';

  // Once, as the run finds it, for both data files.
  int16_t code = runtime::resolve_dos_directory(state.host_name, state.data_directory, sizeof state.data_directory,
                                                &state.file_at);
  state.data_code = code;
  start("data directory: ");
  if (code == 0) {
    char dir[runtime::host_path_max];
    std::strcpy(dir, state.data_directory);
    if (dir[0] == '\0') std::strcpy(dir, ".");
    if (std::strlen(dir) > 1 && dir[std::strlen(dir) - 1] == '/' && dir[std::strlen(dir) - 2] != ':')
      dir[std::strlen(dir) - 1] = '\0';
    errors::report_add_path(state.line, dir);
    if (host_absolute) {
      add(" (a host path, taken as it is)");
    } else if (!rooted) {
      add(" (relative to the current directory)");
    } else {
      // The place the components were found under: the directory less as many components.
      size_t k = count_components(text, dir_end, start_at);
      size_t length = std::strlen(dir);
      while (k > 0 && length > 0) {
        while (length > 0 && dir[length - 1] != '/') --length;
        if (length > 0) --length;
        --k;
      }
      char drive_root[runtime::host_path_max];
      size_t root = runtime::host_drive_root(has_drive ? static_cast<char>(text[0]) : 0, drive_root,
                                             sizeof drive_root);
      bool on_drive = root > 0 && (length == root || length + 1 == root) && std::strncmp(dir, drive_root, length) == 0;
      if (on_drive) {
        add(" (the drive's own directory)");
      } else {
        dir[length] = '\0';
        add(" (the nearest directory at or above the current one that holds ");
        add_components(text, dir_end, start_at);
        add(": ");
        errors::report_add_path(state.line, length == 0 ? "/" : dir);
        add(")");
      }
    }
  } else if (code == runtime::io_access_denied) {
    add("cannot be known: a directory on the way cannot be listed, and it may hold the name in another case");
    add(rooted && !host_absolute ? " (a match further up is not taken):" : ":");
    errors::report_add_code(state.line, code);
  } else if (code != runtime::io_path_not_found) {
    add("a look on the way failed:");
    errors::report_add_code(state.line, code);
  } else {
    add("does not resolve: ");
    if (rooted && !host_absolute) {
      add("`");
      console::report_add_cp437(state.line, text, n);
      add("`: no directory holding ");
      add_components(text, dir_end, start_at);
      add(" at or above ");
      errors::report_add_path(state.line, state.cwd);
    } else {
      report_missing_part(text, dir_end, start_at, host_absolute);
    }
  }
  finish();
}

// The data file name of a file, as the run makes it; false (path not found) when it cannot be.
bool data_name(const char* label, const char* file) {
  if (!data_file_name(state.system, file, state.name)) {
    start(label);
    add("the data path joined with its name passes 255 characters or holds a NUL byte:");
    errors::report_add_code(state.line, runtime::io_path_not_found);
    finish();
    problem(runtime::io_path_not_found, label);
    return false;
  }
  std::memcpy(state.host_name, state.name.chars, state.name.length);
  state.host_name[state.name.length] = 0;
  return true;
}

bool check_renegade() {
  const char* label = "renegade.dat: ";
  if (!open_as_run(label, state.renegade, nullptr, "renegade.dat", system_record_size)) return false;
  report_size(label, state.renegade, system_record_size);
  runtime::read_record(state.renegade, &state.system);
  int16_t code = runtime::io_result();
  if (code != 0) {
    start(label);
    add("record 0 cannot be read (a run reads it whole):");
    errors::report_add_code(state.line, code);
    finish();
    problem(code, label);
    return false;
  }
  start("data path: ");
  add_quoted_cp437(state.system.bytes + 1, state.system.bytes[0]);
  add(" (record 0 of renegade.dat)");
  finish();
  return true;
}

void check_history() {
  const char* label = "history.dat: ";
  if (!data_name(label, "history.dat")) return;
  report_data_directory();
  if (!open_data_file(label, state.history, history_record_size)) return;
  report_size(label, state.history, history_record_size);
  int32_t count = runtime::record_count(state.history);
  runtime::io_result();
  runtime::seek(state.history, count - 1);
  if (runtime::io_pending() == 0) runtime::read_record(state.history, &state.day);
  int16_t code = runtime::io_result();
  start(label);
  if (code != 0) {
    add("today's record (the last) cannot be read:");
    errors::report_add_code(state.line, code);
    problem(code, label);
  } else {
    add("today's day counter ");
    add_number(day_counter(state.day));
    add(" (record ");
    add_number(count - 1);
    add(")");
  }
  finish();
}

void check_laston() {
  const char* label = "laston.dat: ";
  if (!data_name(label, "laston.dat")) return;
  if (!open_data_file(label, state.laston, last_caller_record_size)) return;
  // Any number of records, none included: the shift moves them all and the new one goes first.
  report_size(label, state.laston, last_caller_record_size);
  problem(errors::report_lock(label, state.laston.handle), label);
}

// Where a report of a failed run would go. Returns 0 when ERROR.LOG can take one.
int16_t check_error_log() {
  const char* label = "ERROR.LOG: ";
  int16_t found = runtime::resolve_dos_name("ERROR.LOG", false, state.path, sizeof state.path);
  int16_t code = 0;
  bool absent = found == runtime::io_file_not_found || found == runtime::io_path_not_found;
  if (found != 0 && !absent && found != runtime::io_access_denied) {
    // The exit handler's own look fails: a run-time error of its own, with the standard message.
    start(label);
    add("the test for an existing log cannot look:");
    errors::report_add_code(state.line, found);
    finish();
    state.log_lookup_failed = true;
    return found;
  }
  start(label);
  if (found == runtime::io_access_denied) {
    // As the exit handler takes it: there, in a case a listing would show, so never made again.
    add("cannot be known: the directory cannot be listed, and another case of the name may be there; a report "
        "would be appended to ERROR.LOG, never made beside it, and cannot be:");
    code = found;
    errors::report_add_code(state.line, code);
  } else if (found == 0 && runtime::file_ops.kind(state.path) != runtime::entry_none) {
    add("found as ");
    errors::report_add_path(state.line, state.path);
    finish();
    errors::report_links(label, state.path);
    errors::report_busy(label, state.path, runtime::open_read_write);
    start(label);
    // The exit handler's append opens it so; nothing is written and it is closed at once.
    int handle = runtime::file_ops.open(state.path, runtime::open_read_write);
    if (handle >= 0) {
      runtime::file_ops.close(handle);
      add("a report could be appended");
    } else {
      code = runtime::open_failure_code(handle);
      add("a report cannot be appended:");
      errors::report_add_code(state.line, code);
    }
  } else if (runtime::resolve_dos_name("ERROR.LOG", true, state.path, sizeof state.path) == 0) {

    char dir[runtime::host_path_max];
    errors::directory_of(state.path, dir, sizeof dir);
    add("none in ");
    errors::report_add_path(state.line, dir);
    code = errors::creation_code(dir[0] ? dir : ".");
    if (code == 0) {
      add("; a report would create it there");
    } else {
      add("; it cannot be created there:");
      errors::report_add_code(state.line, code);
    }
  } else {
    code = runtime::io_path_not_found;
    add("cannot be looked up:");
    errors::report_add_code(state.line, code);
  }
  finish();
  return code;
}

void close_if_open(runtime::RecordFile& f) {
  if (f.handle >= 0) runtime::close(f);
  runtime::io_result();
}

}  // namespace

int run_check() {
  state.problem = 0;
  state.problem_at = "";
  state.log_lookup_failed = false;
  std::strcpy(state.cwd, errors::current_directory());
  start("current directory: ");
  console::report_add_host(state.line, state.cwd);
  finish();

  check_setup();
  if (check_renegade()) {
    check_history();
    check_laston();
    // The two locks a run takes after the second Y, when it counts the call.
    if (state.history.handle >= 0) problem(errors::report_lock("history.dat: ", state.history.handle), "history.dat: ");
    if (state.renegade.handle >= 0) problem(errors::report_lock("renegade.dat: ", state.renegade.handle), "renegade.dat: ");
  }
  close_if_open(state.laston);
  close_if_open(state.history);
  close_if_open(state.renegade);
  int16_t log_code = check_error_log();

  int exit_code = state.problem;
  start("verdict: ");
  if (state.problem == 0) {
    add("a logon here would succeed (exit code 0)");
  } else if (state.problem == 1) {
    add("a run would end after the first Y with \"TORVANE.CFG not found.\" (exit code 1)");
  } else {
    add("a run would fail at ");
    size_t at = std::strlen(state.problem_at);
    console::report_add_cp437(state.line, reinterpret_cast<const uint8_t*>(state.problem_at), at > 2 ? at - 2 : at);
    add(" with");
    errors::report_add_code(state.line, state.problem);
    if (log_code == 0) {
      add(", reported in ERROR.LOG and on the error panel (exit code ");
    } else if (state.log_lookup_failed) {
      exit_code = log_code;
      add("; the look for ERROR.LOG then fails, so the run ends with its code and the standard message (exit code ");
    } else {
      exit_code = runtime::io_not_open_for_output;
      add("; ERROR.LOG cannot take the report, so the run ends with the standard message (exit code ");
    }
    add_number(exit_code);
    add(")");
  }
  finish();
  return console::report_written() ? exit_code : runtime::exit_unwritten;
}

}  // namespace logon
