#include "logon/check.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "errors/check_findings.h"
#include "errors/exit_handler.h"
#include "logon/records.h"
#include "logon/steps.h"
#include "runtime/command_line.h"
#include "runtime/dos_name.h"
#include "runtime/dos_name_host.h"
#include "runtime/file_ops.h"
#include "runtime/host_access.h"
#include "runtime/io_codes.h"
#include "runtime/lock_wait.h"
#include "runtime/record_file.h"
#include "runtime/text_file.h"

namespace logon {

namespace {

// What the check found; the first problem is the one a run would end with. The run's own steps
// do the finding, in the run's state, with writing switched off.
struct CheckState {
  int16_t problem;             // 0: none so far; 1: the setup message; else a run-time error code
  const char* problem_at;      // the file it concerns
  char cwd[runtime::host_path_max];
  RunState run;
  runtime::StepMode mode;
  runtime::StepFailure failed;
  runtime::NameResolution found;  // how the step's open resolved its name
  bool waited;                    // the step's open found the file held by another program
  bool data_found;                // the step that finds the data directory went through
  bool system_read_only;          // renegade.dat, which a run cannot open for writing, read alone
  bool history_read_only;         // the same for history.dat
  bool log_lookup_failed;         // the exit handler's look for ERROR.LOG fails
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

// Runs a step from a clean start; returns its failure's code, 0 when it went through.
template <class Step>
int16_t run_step(Step step) {
  state.failed = {0, 0, 0};
  step();
  return state.failed.code;
}

// What a step's open met, kept before anything else looks a name up or opens a file.
void keep_resolution() {
  state.found = runtime::last_resolution();
  state.waited = runtime::last_open_waited();
}

// The links at the path a step's open found, and a hold that made it wait. Returns
// report_links's code: access denied for another user's link.
int16_t report_links_and_hold(const char* label, const char* path) {
  errors::report_case_twins(label, path);
  int16_t code = errors::report_links(label, path);
  if (state.waited) errors::report_busy(label);
  if (code == 0) code = errors::report_names(label, path, state.found.open_names);
  return code;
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

// Compares n bytes of a and b with ASCII letters in either case alike. Returns 0 when equal.
int strncasecmp_ascii(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

enum OpenOutcome { open_missing, open_refused, open_done };

// How the step's open of a record file went (reading and writing, never creating or cutting):
// open_done when it is open, open_refused when the file is there but a run cannot open it,
// open_missing when its name did not resolve.
OpenOutcome report_open(const char* label, const runtime::RecordFile& f, int16_t code) {
  const runtime::NameResolution& found = state.found;
  if (found.code == runtime::io_file_not_found) {
    start(label);
    size_t name_length = std::strlen(label) - 2;  // the label's name, without ": "
    if (std::strlen(f.name) != name_length || strncasecmp_ascii(f.name, label, name_length) != 0) {
      // A data path without its final separator: the name a run asks for is another.
      add("not found as `");
      console::report_add_cp437(state.line, reinterpret_cast<const uint8_t*>(f.name), std::strlen(f.name));
      add("` in ");
    } else {
      add("not found in ");
    }
    if (found.directory[0] != '\0') {
      errors::report_add_path(state.line, found.directory);
    } else {
      add("its directory");
    }
    add(" (any case):");
    errors::report_add_code(state.line, found.code);
    finish();
    problem(found.code, label);
    return open_missing;
  }
  if (found.code != 0) {
    start(label);
    if (found.code == runtime::io_access_denied)
      add("unknown: its directory cannot be listed and may hold another case:");
    else
      add(found.code == runtime::io_path_not_found ? "its directory cannot be found:" : "cannot be looked up:");
    errors::report_add_code(state.line, found.code);
    finish();
    problem(found.code, label);
    return open_missing;
  }
  start(label);
  add("found as ");
  errors::report_add_path(state.line, found.path);
  finish();
  int16_t link_code = report_links_and_hold(label, found.path);
  start(label);
  if (f.handle < 0) {
    add("a run cannot open it for reading and writing:");
    errors::report_add_code(state.line, code);
    finish();
    // Another user's link has said why already.
    if (errors::refusal_explained(code) && link_code == 0) errors::report_denied(label, found.path, state.waited);
    problem(code, label);
    return open_refused;
  }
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
  size_t i = 0;
  while (i < n) {
    uint8_t c = b[i];
    size_t more = 0;
    if (c < 0x80) {
      more = 0;
    } else if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
    } else {
      return false;
    }
    if (n - i <= more) return false;
    for (size_t k = 1; k <= more; ++k)
      if ((b[i + k] & 0xC0) != 0x80) return false;
    if (more > 0) multibyte = true;
    i += more + 1;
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
  start("note: to convert it, then mv torvane.new ");
  console::report_add_host(state.line, file);
  add(":");
  finish();
  start("note: sed '1s/^\\xEF\\xBB\\xBF//' ");
  console::report_add_host(state.line, file);
  add("|iconv -f UTF-8 -t CP437 >torvane.new");
  finish();
  start("note: on Windows the same in Git Bash (Git for Windows brings sed and iconv)");
  finish();
}

void check_setup() {
  const char* label = "torvane.cfg: ";
  RunState& s = state.run;
  int16_t code = run_step([&] { read_setup(s, state.failed); });
  // Nothing reads a name between the setup's open and here.
  keep_resolution();
  if (s.setup.handle >= 0) {
    runtime::close(s.setup);
    runtime::io_result();
  }
  if (state.found.code != 0) {
    start(label);
    add(state.found.code == runtime::io_file_not_found ? "not found in the current directory (any case):"
                                                       : "cannot be looked up:");
    errors::report_add_code(state.line, state.found.code);
    finish();
    problem(state.found.code, label);
    return;
  }
  start(label);
  add("found as ");
  errors::report_add_path(state.line, state.found.path);
  finish();
  report_links_and_hold(label, state.found.path);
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
  size_t name_length = s.sysop_name.length < 36 ? s.sysop_name.length : 36;
  size_t location_length = s.location.length < 30 ? s.location.length : 30;
  start("sysop name: ");
  add_quoted_cp437(s.sysop_name.chars, name_length);
  if (name_length < s.sysop_name.length) add(" (cut to 36 characters)");
  finish();
  start("location: ");
  add_quoted_cp437(s.location.chars, location_length);
  if (location_length < s.location.length) add(" (cut to 30 characters)");
  finish();
  const char* file = std::strrchr(state.found.path, '/');
  report_utf8_setup(s.sysop_name, s.location, file != nullptr ? file + 1 : state.found.path);
  if (s.setup.at_bound) {
    start("note: ");
    add(label);
    add("a line runs on for ");
    add_number(runtime::line_bound);
    add(" bytes without its end; a run reads no further, as at a byte 26");
    finish();
  }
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

// Where the resolver stopped, from the first lookup that stopped its walk.
void report_missing_part(const uint8_t* text) {
  const runtime::NameResolution& found = state.found;
  if (found.error_count == 0 || found.errors[0].fault == runtime::fault_too_long) {
    add("a directory on the way cannot be entered");
    return;
  }
  const runtime::NameError& e = found.errors[0];
  add("`");
  console::report_add_cp437(state.line, text + e.at, e.length);
  add(e.fault == runtime::fault_loop ? "`: a loop of links in " : "`: no directory of that name (any case) in ");
  errors::report_add_path(state.line, e.in);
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
// it; or where it went wrong.
void report_data_directory() {
  const runtime::NameResolution& found = state.found;
  const uint8_t* text = state.run.system.bytes + 1;
  size_t n = state.run.system.bytes[0];
  size_t dir_end = directory_part(text, n);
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
  } else if (found.code == runtime::io_access_denied && found.error_count > 0 &&
             found.furthest.fault == runtime::fault_refused_link) {
    add("`");
    console::report_add_cp437(state.line, text + found.furthest.at, found.furthest.length);
    add("` in ");
    errors::report_add_path(state.line, found.furthest.in);
    add(" is another user's link: refused, and nothing is read through it:");
    errors::report_add_code(state.line, found.code);
  } else if (found.code == runtime::io_access_denied) {
    add("unknown: an unlisted directory on the way may hold another case:");
    errors::report_add_code(state.line, found.code);
    if (by_drive) {
      finish();
      start("data directory: ");
      add("a match further up is not taken");
    }
  } else if (found.code != runtime::io_path_not_found) {
    add("a look on the way failed:");
    errors::report_add_code(state.line, found.code);
  } else {
    add("does not resolve: ");
    const runtime::NameError& e = found.furthest;
    bool part_found = found.error_count > 0 && e.fault != runtime::fault_too_long && e.at > start_at + 1;
    if (by_drive && found.searched && part_found) {
      // The search's best partial match: its first missing part, in the nearest directory that
      // holds all before it.
      add("`");
      console::report_add_cp437(state.line, text + e.at, e.length);
      add(e.fault == runtime::fault_not_directory ? "` is no directory in "
          : e.fault == runtime::fault_loop        ? "` is a loop of links in "
                                                  : "` is missing in ");
      errors::report_add_path(state.line, e.in);
      add(" (any case)");
      finish();
      start("data directory: ");
      add("that is the nearest place at or above here that holds ");
      add_components(text, e.at, start_at);
    } else if (by_drive) {
      add("`");
      console::report_add_cp437(state.line, text, n);
      add("`: nowhere at or above ");
      errors::report_add_path(state.line, state.cwd);
      add(" holds ");
      add_components(text, dir_end, start_at);
    } else if (found.rule == runtime::rule_unc && found.base[0] == '\0') {
      add("`");
      console::report_add_cp437(state.line, text, n);
      add("`: a share, and this host has no share of that name");
    } else {
      report_missing_part(text);
    }
  }
  finish();
  // Where the host has drives, a search upwards means the drive's own directory was not there.
  char root[16];
  if (found.rule == runtime::rule_drive && found.searched &&
      runtime::host_drive_root(static_cast<char>(text[0]), root, sizeof root) > 0 &&
      runtime::file_ops.kind(runtime::at_current, root) != runtime::entry_directory) {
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
  }
}

// When the step could not make a data file's name: the data path is too long for it.
bool report_name(const char* label) {
  if (state.run.name.length != 0) return true;
  start(label);
  add("the data path and its name pass 255 characters or hold a NUL:");
  errors::report_add_code(state.line, state.failed.code);
  finish();
  problem(state.failed.code, label);
  return false;
}

bool check_renegade() {
  const char* label = "renegade.dat: ";
  RunState& s = state.run;
  int16_t code = run_step([&] { open_system(s, state.failed); });
  keep_resolution();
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
  size_t n = s.system.bytes[0];
  uint8_t last = n > 0 ? s.system.bytes[n] : '\\';
  if (last != '\\' && last != '/' && last != ':') {
    // The name is joined to the path as it is: C:\RG\DATA gives DATAhistory.dat in RG.
    const uint8_t* text = s.system.bytes + 1;
    size_t from = directory_part(text, n);
    start("note: the data path does not end in \\, so a run opens `");
    console::report_add_cp437(state.line, text + from, n - from);
    add("history.dat` and `");
    console::report_add_cp437(state.line, text + from, n - from);
    add("laston.dat`");
    finish();
  }
  return true;
}

void check_history() {
  const char* label = "history.dat: ";
  RunState& s = state.run;
  int16_t code = run_step([&] { find_data_directory(s, state.failed); });
  keep_resolution();
  if (!report_name(label)) return;
  report_data_directory();
  if (code != 0) {
    problem(code, label);
    return;
  }
  state.data_found = true;
  code = run_step([&] { open_history(s, state.failed); });
  keep_resolution();
  OpenOutcome opened = report_open(label, s.history_file, code);
  if (opened == open_missing) return;
  if (opened == open_refused) {
    if (!open_to_read(label, s.history_file, history_record_size)) return;
    state.history_read_only = true;
    code = run_step([&] { read_today(s, state.failed); });
  }
  report_size(label, s.history_file, history_record_size);
  start(label);
  if (code != 0) {
    add("today's record (the last) cannot be read:");
    errors::report_add_code(state.line, code);
    problem(code, label);
  } else {
    add("today's call counter ");
    add_number(day_counter(s.history));
    add(" (record ");
    add_number(s.today);
    add(")");
  }
  finish();
}

// The lock a step asked about, in words; its code is the run's problem when it is one.
void report_hold(const char* label, int16_t code) {
  errors::report_lock(label, state.mode.lock_held, code);
  problem(code, label);
}

void check_laston() {
  const char* label = "laston.dat: ";
  RunState& s = state.run;
  if (!state.data_found) return;
  int16_t code = run_step([&] { open_laston(s, state.failed); });
  keep_resolution();
  if (!report_name(label)) return;
  if (report_open(label, s.laston, code) != open_done) return;
  // Any number of records, none included: the shift moves them all and the new one goes first.
  report_size(label, s.laston, last_caller_record_size);
  report_hold(label, run_step([&] { hold_laston(s, state.mode, state.failed); }));
}

// Where a report of a failed run would go, as the exit handler's own open judges it. Returns 0
// when ERROR.LOG can take one.
int16_t check_error_log() {
  const char* label = "ERROR.LOG: ";
  errors::ErrorLogJudgment judged = errors::judge_error_log();
  const runtime::NameResolution& found = runtime::last_resolution();
  // Its own open's wait, not the one of the file opened before it.
  state.waited = runtime::last_open_waited();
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
    add("unknown: its directory cannot be listed and may hold another case");
    finish();
    start(label);
    add("a run would append to it, never make one beside it, and cannot:");
    errors::report_add_code(state.line, code);
  } else if (found.code != 0) {
    add("cannot be looked up:");
    errors::report_add_code(state.line, code);
  } else if (judged.exists) {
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
        errors::report_denied(label, found.path, runtime::last_open_waited());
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

void close_if_open(runtime::RecordFile& f) {
  if (f.handle >= 0) runtime::close(f);
  runtime::io_result();
}

}  // namespace

int run_check() {
  state.problem = 0;
  state.problem_at = "";
  state.mode = {false, 0, false};
  state.data_found = false;
  state.system_read_only = state.history_read_only = false;
  state.log_lookup_failed = false;
  RunState& s = state.run;
  s.setup.handle = -1;
  s.renegade.handle = s.history_file.handle = s.laston.handle = -1;
  s.holding_data = false;
  s.name.length = 0;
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
      report_hold("history.dat: ", run_step([&] { hold_history(s, state.mode, state.failed); }));
    if (s.renegade.handle >= 0 && !state.system_read_only)
      report_hold("renegade.dat: ", run_step([&] { hold_system(s, state.mode, state.failed); }));
  }
  close_if_open(s.laston);
  close_if_open(s.history_file);
  close_if_open(s.renegade);
  int16_t log_code = check_error_log();

  int exit_code = state.problem;
  // What comes of the report, just above the verdict: the verdict's exit code follows from it.
  if (state.problem > 1) {
    start("ERROR.LOG: ");
    if (log_code == 0) {
      add("a run would report the error here and on the error panel");
    } else if (state.log_lookup_failed) {
      add("its look would fail after the error: the standard message, no panel");
    } else {
      add("it cannot take the report: the standard message, no panel, code 105");
    }
    finish();
  }
  start("verdict: ");
  if (state.problem == 0) {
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
  return console::report_written() ? exit_code : runtime::exit_unwritten;
}

}  // namespace logon
