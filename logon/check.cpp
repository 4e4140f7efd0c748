#include "logon/check.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "errors/diagnosis/check_findings.h"
#include "errors/diagnosis/judging_ops.h"
#include "errors/diagnosis/describe.h"
#include "errors/error_classes.h"
#include "errors/error_log_reports.h"
#include "errors/error_sites.h"
#include "errors/exit_handler.h"
#include "runtime/host_words.h"
#include "logon/check_words.h"
#include "logon/records.h"
#include "logon/steps.h"
#include "runtime/ascii_case.h"
#include "runtime/command_line.h"
#include "runtime/dos_name.h"
#include "runtime/dos_name_host.h"
#include "runtime/file_ops.h"
#include "runtime/host_access.h"
#include "runtime/io_codes.h"
#include "runtime/lock_wait.h"
#include "runtime/record_file.h"
#include "runtime/text_file.h"
#include "runtime/utf8.h"

namespace logon {

namespace {

// What the check printed of one file, kept for telling how a failed run's file is met now.
constexpr int kept_lines = 12;
struct FileFinding {
  const char* label;  // the check's label for it: "history.dat: "
  const char* file;   // as the table of error sites names it: "history.dat"
  bool in_run;        // a file of the run's steps, which a run reaches in this order
  int16_t code;       // the first problem the check met there, 0 for none
  int count;          // lines kept (the first kept_lines), without the label and line end
  char lines[kept_lines][runtime::host_path_max + 256];
};

// What the check found; the first problem is the one a run would end with. The run's own steps
// do the finding, in the run's state, over the judging table (judging_ops.h).
struct CheckState {
  int16_t problem;             // 0: none so far; 1: the setup message; else a run-time error code
  const char* problem_at;      // the file it concerns
  char cwd[runtime::host_path_max];
  RunState run;
  runtime::StepFailure failed;
  runtime::OpenAccount* account;  // what the step's open met: the file's own account
  bool data_found;                // the step that finds the data directory went through
  bool system_read_only;          // renegade.dat, which a run cannot open for writing, read alone
  bool history_read_only;         // the same for history.dat
  bool log_lookup_failed;         // the exit handler's look for ERROR.LOG fails
  bool log_found;                 // ERROR.LOG is there, found as a name
  console::ReportLine line;
  FileFinding files[6];
  bool (*forward_output)(const char* bytes, size_t n);
};
static_assert(std::is_trivially_destructible_v<CheckState>);

CheckState state;

FileFinding* finding_of(const char* label) {
  for (FileFinding& f : state.files)
    if (std::strcmp(f.label, label) == 0) return &f;
  return nullptr;
}

// Keeps the first problem met at a file, for telling how a failed run's file is met now.
void note_code(int16_t code, const char* at) {
  FileFinding* f = finding_of(at);
  if (f != nullptr && f->code == 0) f->code = code;
}

void problem(int16_t code, const char* at) {
  note_code(code, at);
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

// The last component of a host path as it lies on disk (on Windows the path asked for may spell
// it in another case), into out.
const char* name_on_disk(const char* path, char* out, size_t size) {
  char shown[runtime::host_path_max];
  const char* whole = runtime::host_display_path(path, shown, sizeof shown) ? shown : path;
  const char* name = whole;
  for (const char* p = whole; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  std::snprintf(out, size, "%s", name);
  return out;
}

// Runs a step from a clean start; returns its failure's code, 0 when it went through.
template <class Step>
int16_t run_step(Step step) {
  state.failed = {0, 0, 0};
  step();
  return state.failed.code;
}

// The account the step's open kept in its file, for the lines that follow.
void keep_account(runtime::OpenAccount& account) { state.account = &account; }

// The links the step's open met at the path it found, and a hold that made it wait. Returns
// report_links_met's code: access denied for another user's link.
int16_t report_links_and_hold(const char* label, const char* path) {
  errors::report_case_twins(label, path);
  int16_t code = errors::report_links_met(label, *state.account);
  if (state.account->waited) errors::report_busy(label);
  if (code == 0) code = errors::report_names(label, path, state.account->open_names);
  return code;
}

// "<label><what the account says>: code N": the failure line's words for the file, and its code.
void report_stop(const char* label, int16_t code) {
  start(label);
  errors::describe(state.line, *state.account);
  add(":");
  errors::report_add_code(state.line, code);
  finish();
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

enum OpenOutcome { open_missing, open_refused, open_done };

// How the step's open of a record file went (reading and writing, never creating or cutting):
// open_done when it is open, open_refused when the file is there but a run cannot open it,
// open_missing when its name did not resolve.
OpenOutcome report_open(const char* label, const runtime::RecordFile& f, int16_t code) {
  const runtime::NameResolution& found = state.account->found;
  if (found.code != 0) {
    report_stop(label, found.code);
    problem(found.code, label);
    return open_missing;
  }
  start(label);
  add("found as ");
  errors::report_add_path(state.line, found.path);
  finish();
  int16_t link_code = report_links_and_hold(label, found.path);
  if (f.handle < 0) {
    start(label);
    add("a run cannot open it for reading and writing:");
    errors::report_add_code(state.line, code);
    finish();
    // Another user's link has said why already.
    if (errors::refusal_explained(code) && link_code == 0) errors::report_denied(label, *state.account);
    problem(code, label);
    return open_refused;
  }
  start(label);
  add("a run can write it: its own open for reading and writing succeeded");
  finish();
  return open_done;
}

// Past a file that is there but that a run cannot open for reading and writing: opened for
// reading alone, so that what a run would read from it, and what comes after, is still judged.
// Returns true when it is open.
bool open_to_read(const char* label, runtime::RecordFile& f, int32_t record_size) {
  runtime::reset_read_only(f, record_size);
  int16_t code = runtime::io_result();
  start(label);
  if (code != 0) {
    add("it cannot be read either:");
    errors::report_add_code(state.line, code);
    finish();
    return false;
  }
  add("read on for what follows (opened for reading only)");
  finish();
  return true;
}

// Whether bytes are valid UTF-8 holding at least one multibyte sequence: text a modern editor
// saved, which the BBS shows as CP437 glyphs, two or three for each such character.
bool utf8_with_multibyte(const uint8_t* b, size_t n) {
  bool multibyte = false;
  for (size_t i = 0; i < n;) {
    size_t length = runtime::utf8_length(b + i, n - i);
    if (length == 0) return false;
    if (length > 1) multibyte = true;
    i += length;
  }
  return multibyte;
}

// torvane.cfg saved as UTF-8: a run stores its bytes as they are, so say so, and how to convert
// the file, by the name it lies under (file).
void report_utf8_setup(const runtime::Text& name, const runtime::Text& location, const char* file) {
  bool mark = name.length >= 3 && name.chars[0] == 0xEF && name.chars[1] == 0xBB && name.chars[2] == 0xBF;
  if (!mark && !utf8_with_multibyte(name.chars, name.length) && !utf8_with_multibyte(location.chars, location.length))
    return;
  start("note: torvane.cfg is UTF-8 (");
  add(mark ? "it begins with a byte-order mark" : "a line holds multibyte UTF-8");
  add("), not CP437 text");
  finish();
  start("note: a run stores its bytes as they are, and the BBS shows them as above");
  finish();
  report_utf8_conversion(file);
}

void check_setup() {
  const char* label = "torvane.cfg: ";
  RunState& s = state.run;
  int16_t code = run_step([&] { read_setup(s, state.failed); });
  keep_account(s.setup.account);
  if (s.setup.handle >= 0) {
    runtime::close(s.setup);
    runtime::io_result();
  }
  const runtime::NameResolution& found = s.setup.account.found;
  if (found.code != 0) {
    report_stop(label, found.code);
    if (found.code == runtime::io_access_denied) errors::report_directory_denied(label, ".", true);
    problem(found.code, label);
    return;
  }
  start(label);
  add("found as ");
  errors::report_add_path(state.line, found.path);
  finish();
  report_links_and_hold(label, found.path);
  if (code != 0) {
    start(label);
    add("cannot be read:");
    errors::report_add_code(state.line, code);
    finish();
    problem(code, label);
    return;
  }
  // The run's later test; a look that fails is a run-time error there, not the setup message.
  bool ordinary = false;
  code = run_step([&] { test_setup(ordinary, state.failed); });
  if (code != 0) {
    start(label);
    add("the run's test for an ordinary file cannot look at it:");
    errors::report_add_code(state.line, code);
    finish();
    problem(code, label);
    return;
  }
  start(label);
  if (ordinary) {
    add("an ordinary file");
  } else {
    add("not an ordinary file");
    finish();
    start(label);
    add("after the first Y a run says \"TORVANE.CFG not found.\", exit code 1");
    problem(1, label);
  }
  finish();
  // As the new record stores them: cut to its fields, colour codes kept.
  size_t name_length = s.sysop_name.length < caller_name_capacity ? s.sysop_name.length : caller_name_capacity;
  size_t location_length = s.location.length < location_capacity ? s.location.length : location_capacity;
  start("sysop name: ");
  add_quoted_cp437(s.sysop_name.chars, name_length);
  if (name_length < s.sysop_name.length) { add(" (cut to "); add_number(caller_name_capacity); add(" characters)"); }
  finish();
  start("location: ");
  add_quoted_cp437(s.location.chars, location_length);
  if (location_length < s.location.length) { add(" (cut to "); add_number(location_capacity); add(" characters)"); }
  finish();
  char file[runtime::host_path_max];
  name_on_disk(found.path, file, sizeof file);
  if (name_length == 0) {
    start("note: the sysop name (the first line of ");
    console::report_add_host(state.line, file);
    add(") is empty:");
    finish();
    start("note: a run would record a caller with no name");
    finish();
  }
  report_utf8_setup(s.sysop_name, s.location, file);
  if (s.setup.at_bound) {
    start("note: ");
    add(label);
    add("a line runs on for ");
    add_number(runtime::line_bound);
    add(" bytes without its end; a run reads no further, as at a byte 26");
    finish();
  }
}

// Names the directory components of a data path, the host's separator between them, as it shows them.
void add_components(const uint8_t* text, size_t n, size_t from) {
  bool first = true;
  size_t i = from;
  while (i < n) {
    size_t j = i;
    while (j < n && text[j] != '\\' && text[j] != '/') ++j;
    if (j > i) {
      if (!first) add(runtime::host_separator);
      console::report_add_cp437(state.line, text + i, j - i);
      first = false;
    }
    i = j + 1;
  }
}

// Where the directories of a name asked end: where its file begins, as the run splits it.
size_t directory_part(const char* asked) {
  size_t file_at = 0;
  runtime::resolve_dos_directory(asked, nullptr, 0, &file_at);
  return file_at;
}

// Whether a host directory lies outside the current one: neither it nor below it.
bool outside_current_directory(const char* directory) {
  bool absolute = directory[0] == '/' || (directory[0] != '\0' && directory[1] == ':');
  if (!absolute) return std::strncmp(directory, "..", 2) == 0 && (directory[2] == '\0' || directory[2] == '/');
  size_t n = std::strlen(state.cwd);
  while (n > 1 && state.cwd[n - 1] == '/') --n;
  if (std::strncmp(directory, state.cwd, n) != 0) return true;
  return directory[n] != '\0' && directory[n] != '/' && state.cwd[n - 1] != '/';
}

// How the data path became a host directory, and by which rule, as the step that finds it met
// it (its account); or where it went wrong, in the failure line's words.
void report_data_directory() {
  const runtime::NameResolution& found = state.account->found;
  const uint8_t* text = reinterpret_cast<const uint8_t*>(found.asked);
  size_t dir_end = directory_part(found.asked);
  bool by_drive = found.rule == runtime::rule_drive || found.rule == runtime::rule_rooted;
  size_t start_at = found.rule == runtime::rule_drive ? 2 : 0;

  start("data directory: ");
  if (found.code == 0) {
    errors::report_add_path(state.line, found.directory);
    if (found.rule == runtime::rule_host_path) {
      add(" (a host path, taken as it is)");
    } else if (found.rule == runtime::rule_relative) {
      add(" (relative to the current directory)");
    } else if (found.rule == runtime::rule_unc) {
      add(" (on the share ");
      errors::report_add_path(state.line, found.base);
      add(")");
    } else if (!found.searched) {
      add(" (the drive's own directory)");
    } else {
      add(" (the nearest holding ");
      add_components(text, dir_end, start_at);
      add(" at or above here: ");
      errors::report_add_path(state.line, found.base);
      add(")");
    }
  } else {
    errors::describe(state.line, *state.account);
    add(":");
    errors::report_add_code(state.line, found.code);
    const runtime::NameError& e = found.furthest;
    if (by_drive && found.code == runtime::io_access_denied) {
      finish();
      start("data directory: ");
      add("a match further up is not taken");
    } else if (by_drive && found.searched && found.error_count > 0 && e.fault != runtime::fault_too_long &&
               e.at > start_at + 1) {
      // The search's best partial match: the nearest directory that holds all before its stop.
      finish();
      start("data directory: ");
      add("that is the nearest place at or above here that holds ");
      add_components(text, e.at, start_at);
    }
  }
  finish();
  // Where the host has drives, a search upwards means the drive's own directory was not there.
  if (found.rule == runtime::rule_drive && found.searched && found.drive_missing) {
    start("note: drive ");
    console::report_add_cp437(state.line, text, 2);
    add(" does not exist here; a run looks at or above the current directory instead");
    finish();
  }
  if (found.code == 0 && outside_current_directory(found.directory)) {
    start("note: the data directory lies outside the current directory");
    finish();
    start("note: a run writes there all the same; it may be another copy of the BBS");
    finish();
    start("fix: for a tree that was moved, make the data path relative, such as DATA\\");
    finish();
  }
}

// When the step could not make a data file's name: the data path is too long for it.
bool report_name(const char* label) {
  if (!state.account->unnamed) return true;
  start(label);
  errors::describe(state.line, *state.account);
  add(":");
  errors::report_add_code(state.line, state.failed.code);
  finish();
  problem(state.failed.code, label);
  return false;
}

bool check_renegade() {
  const char* label = "renegade.dat: ";
  RunState& s = state.run;
  int16_t code = run_step([&] { open_system(s, state.failed); });
  keep_account(s.renegade.account);
  OpenOutcome opened = report_open(label, s.renegade, code);
  if (opened == open_missing) return false;
  if (opened == open_refused) {
    if (!open_to_read(label, s.renegade, system_record_size)) return false;
    state.system_read_only = true;
    code = run_step([&] { read_system(s, state.failed); });
  }
  report_size(label, s.renegade, system_record_size);
  if (code != 0) {
    start(label);
    add("record 0 cannot be read (a run reads it whole):");
    errors::report_add_code(state.line, code);
    finish();
    problem(code, label);
    return false;
  }
  start("data path: ");
  add_quoted_cp437(s.system.bytes + 1, s.system.bytes[0]);
  add(" (record 0 of renegade.dat)");
  finish();
  // The names a run opens, made as the run makes them: a data path without its final separator
  // runs into them (C:\RG\DATA gives DATAhistory.dat in RG).
  runtime::Text history{}, laston{};
  char asked[256];
  if (data_file_name(s.system, "history.dat", history) && data_file_name(s.system, "laston.dat", laston)) {
    std::memcpy(asked, history.chars, history.length);
    asked[history.length] = '\0';
    size_t from = directory_part(asked);
    if (!runtime::same_in_any_case(asked + from, "history.dat")) {
      start("note: the data path does not end in \\, so a run opens `");
      console::report_add_cp437(state.line, history.chars + from, history.length - from);
      add("` and `");
      console::report_add_cp437(state.line, laston.chars + from, laston.length - from);
      add("`");
      finish();
    }
  }
  return true;
}

void check_history() {
  const char* label = "history.dat: ";
  RunState& s = state.run;
  int16_t code = run_step([&] { find_data_directory(s, state.failed); });
  keep_account(s.data_account);
  if (!report_name(label)) return;
  report_data_directory();
  if (code != 0) {
    note_code(code, "data directory: ");
    problem(code, label);
    return;
  }
  state.data_found = true;
  code = run_step([&] { open_history(s, state.failed); });
  keep_account(s.history_file.account);
  OpenOutcome opened = report_open(label, s.history_file, code);
  if (opened == open_missing) {
    if (state.account->found.code == runtime::io_file_not_found) report_first_record(s.data_directory, "HISTORY.DAT");
    return;
  }
  if (opened == open_refused) {
    if (!open_to_read(label, s.history_file, history_record_size)) return;
    state.history_read_only = true;
    code = run_step([&] { read_today(s, state.failed); });
  }
  int64_t bytes = report_size(label, s.history_file, history_record_size);
  start(label);
  if (code != 0) {
    add("today's record (the last) cannot be read:");
    errors::report_add_code(state.line, code);
    problem(code, label);
    if (bytes >= 0 && bytes < history_record_size) {
      finish();
      char name[runtime::host_path_max];
      report_first_record(s.data_directory, name_on_disk(state.account->found.path, name, sizeof name));
      return;
    }
  } else {
    add("today's call counter ");
    add_number(day_counter(s.history));
    add(" (record ");
    add_number(s.today);
    add(")");
  }
  finish();
}

// The lock a step asks about, in words; its code is the run's problem when it is one. A lock
// another run holds is answered as taken, so the step goes on: its 5 is the judgment's.
template <class Step>
void report_hold(const char* label, Step step) {
  errors::clear_judgment();
  int16_t code = run_step(step);
  const errors::Judgment& judged = errors::judgment();
  if (code == 0) code = judged.lock_code;
  errors::report_lock(label, judged.locks > 0 ? judged.lock_held : -1, code);
  problem(code, label);
}

void check_laston() {
  const char* label = "laston.dat: ";
  RunState& s = state.run;
  if (!state.data_found) return;
  int16_t code = run_step([&] { open_laston(s, state.failed); });
  keep_account(s.laston.account);
  if (!report_name(label)) return;
  if (report_open(label, s.laston, code) != open_done) {
    const runtime::NameResolution& found = state.account->found;
    if (found.code == runtime::io_file_not_found) {
      start("fix: run kelpward in ");
      errors::report_add_path(state.line, found.directory[0] != '\0' ? found.directory : ".");
      add(": it makes laston.dat with one record");
      finish();
    }
    return;
  }
  // Any number of records, none included: the shift moves them all and the new one goes first.
  report_size(label, s.laston, last_caller_record_size);
  report_hold(label, [&] { hold_laston(s, state.failed); });
}

// Where a report of a failed run would go, as the exit handler's own open judges it. Returns 0
// when ERROR.LOG can take one.
int16_t check_error_log() {
  const char* label = "ERROR.LOG: ";
  errors::ErrorLogJudgment judged = errors::judge_error_log();
  // Its own open's account: nothing the files before it met.
  keep_account(*judged.account);
  const runtime::NameResolution& found = judged.account->found;
  int16_t code = judged.code;
  if (judged.look_failed) {
    // The exit handler's own look fails: a run-time error of its own, with the standard message.
    start(label);
    add("the test for an existing log cannot look:");
    errors::report_add_code(state.line, code);
    finish();
    state.log_lookup_failed = true;
    return code;
  }
  start(label);
  if (found.code == runtime::io_access_denied) {
    // As the exit handler takes it: there, in a case a listing would show, so never made again.
    add("unknown: cannot list its directory, which may hold another case");
    finish();
    start(label);
    add("a run would append to it, never make one beside it, and cannot:");
    errors::report_add_code(state.line, code);
  } else if (found.code != 0) {
    errors::describe(state.line, *judged.account);
    add(":");
    errors::report_add_code(state.line, code);
  } else if (judged.exists) {
    state.log_found = true;
    add("found as ");
    errors::report_add_path(state.line, found.path);
    finish();
    int16_t link_code = report_links_and_hold(label, found.path);
    start(label);
    if (code == 0) {
      add("a report could be appended");
    } else {
      add("a report cannot be appended:");
      errors::report_add_code(state.line, code);
      if (errors::refusal_explained(code) && link_code == 0) {
        finish();
        errors::report_denied(label, *judged.account);
        return code;
      }
    }
  } else {
    add("none in ");
    errors::report_add_path(state.line, found.directory);
    if (code == 0) {
      add("; a report would create it there");
    } else {
      add("; it cannot be created there:");
      errors::report_add_code(state.line, code);
      if (errors::refusal_explained(code)) {
        finish();
        errors::report_directory_denied(label, found.directory, false);
        return code;
      }
    }
  }
  finish();
  return code;
}

// Root in a tree of another user's: that user's renegade.dat names the data directory, so that
// user decides where a root run writes. Running as that user keeps the run within that user's
// rights.
void note_root_in_another_users_tree() {
  for (const char* path : {".", "renegade.dat", "RENEGADE.DAT"}) {
    runtime::AccessFacts f{};
    if (!runtime::access_facts(path, f) || !f.superuser || !f.owner_other) continue;
    start("note: ");
    add(path[0] == '.' ? "the main directory" : path);
    add(" belongs to ");
    console::report_add_host(state.line, f.owner);
    add(", and this run is root's");
    finish();
    start("note: that user's data path decides where a root run writes; run as that user: `runuser -u");
    const char* open = std::strchr(f.owner, '(');
    const char* close = open != nullptr ? std::strchr(open, ')') : nullptr;
    if (open != nullptr && close != nullptr && close - open < 64) {
      char login[64];
      std::snprintf(login, sizeof login, " %.*s", static_cast<int>(close - open - 1), open + 1);
      console::report_add_host(state.line, login);
    }
    add(" -- torvane`");
    finish();
    return;
  }
}

// Every line on its way out: a line of a file's label is kept as what the check found of it.
bool keep_line(const char* bytes, size_t n) {
  size_t length = n > 0 && bytes[n - 1] == '\n' ? n - 1 : n;
  for (FileFinding& f : state.files) {
    size_t k = std::strlen(f.label);
    if (length < k || std::memcmp(bytes, f.label, k) != 0 || f.count == kept_lines) continue;
    size_t kept = length - k < sizeof f.lines[0] - 1 ? length - k : sizeof f.lines[0] - 1;
    std::memcpy(f.lines[f.count], bytes + k, kept);
    f.lines[f.count][kept] = '\0';
    ++f.count;
  }
  return state.forward_output(bytes, n);
}

// The first line kept of f that begins with (or, with anywhere, holds) part; else its first line.
const char* line_of(const FileFinding& f, const char* part, bool anywhere) {
  for (int i = 0; i < f.count; ++i) {
    const char* at = std::strstr(f.lines[i], part);
    if (at != nullptr && (anywhere || at == f.lines[i])) return f.lines[i];
  }
  return f.lines[0];
}

// How the check finds now the file a failed run's step met, in the words it printed for that
// file above, which follow as they were: the one place that words a file's state for a report
// read back. A step --check runs is met again; for a write it never makes, and a lock it only
// asks about, it says what it can see.
void report_file_now(const errors::ErrorSite& site, int16_t then) {
  const char* label = "ERROR.LOG: ";
  const FileFinding* f = nullptr;
  for (const FileFinding& one : state.files)
    if (std::strcmp(one.file, site.file) == 0) f = &one;
  start(label);
  if (f == nullptr) {
    add("--check does not look at ");
    add(site.file);
    add(" for itself");
    finish();
    return;
  }
  // A run stops at the first problem: a file after it is not reached, whatever the check found.
  const FileFinding* stop = state.problem != 0 ? finding_of(state.problem_at) : nullptr;
  if (f->in_run && (f->count == 0 || (stop != nullptr && stop < f))) {
    add("now ");
    add(site.file);
    add(" is not reached: a run stops before it, at ");
    size_t at = std::strlen(state.problem_at);
    console::report_add_cp437(state.line, reinterpret_cast<const uint8_t*>(state.problem_at), at > 2 ? at - 2 : at);
    finish();
    return;
  }
  const char* words = f->lines[0];
  if (f->code != 0) {
    if (site.kind == errors::site_not_repeated)
      add("now a run fails before it gets there, as found above:");
    else
      add(f->code == then ? "still so now, as found above:" : "met otherwise now, as found above:");
    words = line_of(*f, " code ", true);
  } else if (site.kind == errors::site_repeated) {
    add("met well now, as found above:");
  } else {
    if (site.kind == errors::site_lock) {
      add("a lock held past ");
      add_number(runtime::lock_wait_ms / 1000);
      add(" s is not met again on demand");
      words = line_of(*f, "lock ", false);
    } else {
      add("--check writes nothing, so it cannot tell whether this fails again");
      words = line_of(*f, f->in_run ? "a run can write it" : "a report could be appended", false);
    }
    finish();
    start(label);
    add("what it sees now, as found above:");
  }
  finish();
  start(f->label);
  add(words);
  finish();
}

// "SSSS:OOOO", as a report and the error panel give an address.
void add_address(uint16_t segment, uint16_t offset) {
  runtime::Str<4> hex = errors::hex_word(segment);
  console::report_add_cp437(state.line, hex.chars, hex.length);
  add(":");
  hex = errors::hex_word(offset);
  console::report_add_cp437(state.line, hex.chars, hex.length);
}

void add_date(int month, int day, int year) {
  add_number(month);
  add("/");
  add_number(day);
  add("/");
  add_number(year);
}

// The reports of earlier failed runs, read back: how many lie in the log's end, and for the last
// one its date, code and address, what the address is in this build, and how its file is met now.
void report_error_log_reports() {
  const char* label = "ERROR.LOG: ";
  errors::ErrorLogReports found{};
  int16_t code = errors::read_error_log(found);
  start(label);
  if (code != 0) {
    add("its reports cannot be read:");
    errors::report_add_code(state.line, code);
    finish();
    return;
  }
  if (found.count == 0) {
    add(found.more_may_precede ? "no report in its last " : "no report of a failed run in it");
    if (found.more_may_precede) {
      add_number(static_cast<int64_t>(errors::error_log_read_bound));
      add(" bytes; --check reads no more of it");
    }
    finish();
    return;
  }
  add_number(found.count);
  add(found.count == 1 ? " report" : " reports");
  if (found.more_may_precede) {
    add(" in its last ");
    add_number(static_cast<int64_t>(errors::error_log_read_bound));
    add(" bytes, and more may precede them");
  } else {
    add(" of failed runs in it");
  }
  finish();
  const errors::LastReport& r = found.last;
  start(label);
  add("the last report, of ");
  add_date(r.month, r.day, r.year);
  if (r.program[0] != '\0') {
    add(" by ");
    console::report_add_cp437(state.line, reinterpret_cast<const uint8_t*>(r.program), std::strlen(r.program));
  }
  if (!r.has_code) {
    add(": cut short before its code");
    finish();
    return;
  }
  add(":");
  errors::report_add_code(state.line, r.code);
  if (!r.has_address) {
    add(", cut short before its address");
    finish();
    return;
  }
  add(" at ");
  add_address(r.segment, r.offset);
  finish();
  if (!r.whole) {
    start(label);
    add("the last report is cut short in its copy of the screen");
    finish();
  }
  const errors::ErrorSite* site = errors::find_error_site(r.segment, r.offset);
  if (r.program[0] != '\0' && std::strcmp(r.program, "Torvane") != 0) {
    start(label);
    add("another program wrote the last report: its date and code alone");
    finish();
    return;
  }
  start(label);
  add("in this build, ");
  add_address(r.segment, r.offset);
  if (site == nullptr) {
    add(" is no operation: its date and code alone");
    finish();
    start(label);
    add("the report may come from another version, or from another program");
    finish();
    return;
  }
  add(" is ");
  add(site->operation);
  add(" ");
  add(site->file);
  finish();
  int year = 0, month = 0, day = 0;
  if (runtime::program_date(year, month, day) &&
      (r.year != year ? r.year < year : r.month != month ? r.month < month : r.day < day)) {
    start(label);
    add("the report is older than this program (of ");
    add_date(month, day, year);
    add("):");
    finish();
    start(label);
    add("the build that wrote it may have had another operation there");
    finish();
  }
  report_file_now(*site, r.code);
}

void close_if_open(runtime::RecordFile& f) {
  if (f.handle >= 0) runtime::close(f);
  runtime::io_result();
}

}  // namespace

int run_check() {
  state.problem = 0;
  state.problem_at = "";
  errors::start_judging();
  state.data_found = false;
  state.system_read_only = state.history_read_only = false;
  state.log_lookup_failed = false;
  state.log_found = false;
  RunState& s = state.run;
  s.setup.handle = -1;
  s.renegade.handle = s.history_file.handle = s.laston.handle = -1;
  s.holding_data = false;
  s.name.length = 0;
  state.files[0] = {"torvane.cfg: ", "torvane.cfg", true, 0, 0, {}};
  state.files[1] = {"renegade.dat: ", "renegade.dat", true, 0, 0, {}};
  state.files[2] = {"data directory: ", "the data directory", true, 0, 0, {}};
  state.files[3] = {"history.dat: ", "history.dat", true, 0, 0, {}};
  state.files[4] = {"laston.dat: ", "laston.dat", true, 0, 0, {}};
  // The report's own file, which a failed run reaches whatever stopped it.
  state.files[5] = {"ERROR.LOG: ", "ERROR.LOG", false, 0, 0, {}};
  state.forward_output = console::report_output;
  console::report_output = keep_line;
  std::strcpy(state.cwd, errors::current_directory());
  start("current directory: ");
  // As every path is shown: on Windows with backslashes and the names as they lie on disk.
  errors::report_add_path(state.line, ".");
  finish();
  note_root_in_another_users_tree();

  check_setup();
  if (check_renegade()) {
    check_history();
    check_laston();
    let_data_directory_go(s);
    // The two locks a run takes after the second Y, when it counts the call.
    if (s.history_file.handle >= 0 && !state.history_read_only)
      report_hold("history.dat: ", [&] { hold_history(s, state.failed); });
    if (s.renegade.handle >= 0 && !state.system_read_only)
      report_hold("renegade.dat: ", [&] { hold_system(s, state.failed); });
  }
  close_if_open(s.laston);
  close_if_open(s.history_file);
  close_if_open(s.renegade);
  int16_t log_code = check_error_log();
  console::report_output = state.forward_output;
  if (state.log_found) report_error_log_reports();

  int exit_code = state.problem;
  // What comes of the report, just above the verdict: the verdict's exit code follows from it.
  if (state.problem > 1) {
    start("ERROR.LOG: ");
    if (log_code == 0) {
      add("a run would report the error here and on the error panel");
    } else if (state.log_lookup_failed) {
      add("its look would fail after the error: the standard message, no panel");
    } else {
      add("it cannot take the report: the standard message, no panel, code ");
      add_number(runtime::io_not_open_for_output);
    }
    finish();
  }
  start("verdict: ");
  if (state.problem == 0 && log_code != 0) {
    // A run that goes through writes no report, but a CD copy made writable file by file still
    // has a main directory that would take none: not a tree to call sound.
    add("a logon would go through (exit code 0), but ERROR.LOG takes no report");
  } else if (state.problem == 0) {
    add("a logon here would succeed (exit code 0)");
  } else if (state.problem == 1) {
    add("after the first Y a run says \"TORVANE.CFG not found.\" (exit code 1)");
  } else {
    add("a run would fail at ");
    size_t at = std::strlen(state.problem_at);
    console::report_add_cp437(state.line, reinterpret_cast<const uint8_t*>(state.problem_at), at > 2 ? at - 2 : at);
    add(" with");
    errors::report_add_code(state.line, state.problem);
    if (state.log_lookup_failed) {
      exit_code = log_code;
    } else if (log_code != 0) {
      exit_code = runtime::io_not_open_for_output;
    }
    add(" (exit code ");
    add_number(exit_code);
    add(")");
  }
  finish();
  errors::stop_judging();
  return console::report_written() ? exit_code : runtime::exit_unwritten;
}

}  // namespace logon
