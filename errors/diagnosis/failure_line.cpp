#include "errors/diagnosis/failure_line.h"

#include <cstring>
#include <type_traits>

#include "errors/diagnosis/check_report.h"
#include "console/report_out.h"
#include "errors/diagnosis/check_findings.h"
#include "runtime/dos_name.h"
#include "runtime/io_codes.h"
#include "runtime/run_end.h"

namespace errors {

namespace {

// A file the run has worked on: its host path once a step that touched it went through.
struct Subject {
  const char* name;
  bool known;
  char path[runtime::host_path_max];
};

constexpr int subjects_kept = 4;

// All of it plain data: the run end leaves every frame by a jump.
struct FailureState {
  Subject subjects[subjects_kept];
  int subject_count;
  int current;  // index into subjects; -1 before the first
  bool failed;  // a run-time error struck and was noted
  int16_t code;
  const char* name;
  const char* asked;  // the DOS name the failing step looked up, or null
  bool known;                     // path holds the file's host path
  char path[runtime::host_path_max];
  runtime::NameResolution found;  // else how the failing step's lookup went
  bool log_opened;                // the exit handler got as far as ERROR.LOG's open
  int16_t log_code;
  runtime::NameResolution log_found;
  console::ReportLine line;
};
static_assert(std::is_trivially_destructible_v<FailureState>);

FailureState state;

void add(const char* text) { console::report_add(state.line, text); }

// Where a file lay, or where its lookup stopped, in words for the parentheses; asked is the DOS
// name the lookup was given (CP437 bytes from the BBS's files), or null.
void add_where(bool known, const char* path, const runtime::NameResolution& found, const char* asked) {
  if (known) {
    report_add_path(state.line, path);
    return;
  }
  if (found.code == 0) {
    report_add_path(state.line, found.path);
    if (found.open_loop) add(": a loop of links");
    if (found.open_names > 1) {
      add(": ");
      console::report_add_number(state.line, found.open_names);
      add(" names");
    }
    return;
  }
  if (found.code == runtime::io_file_not_found && found.directory[0] != '\0') {
    add("not found in ");
    report_add_path(state.line, found.directory);
    return;
  }
  if (asked != nullptr) {
    console::report_add_cp437(state.line, reinterpret_cast<const uint8_t*>(asked), std::strlen(asked));
    add(": ");
  }
  bool by_drive = found.rule == runtime::rule_drive || found.rule == runtime::rule_rooted;
  const runtime::NameError& furthest = found.furthest;
  size_t first_part = found.rule == runtime::rule_drive ? 3 : 1;
  // A link on the way that the walk met: a loop, or another user's, which it does not follow.
  const runtime::NameError& link = by_drive && found.searched ? furthest : found.errors[0];
  bool link_stop = link.fault == runtime::fault_loop || link.fault == runtime::fault_refused_link;
  if (found.error_count > 0 && link_stop && asked != nullptr) {
    add(link.fault == runtime::fault_loop ? "a loop of links at " : "another user's link at ");
    console::report_add_cp437(state.line, reinterpret_cast<const uint8_t*>(asked) + link.at, link.length);
    add(" in ");
    report_add_path(state.line, link.in);
  } else if (found.code == runtime::io_path_not_found && by_drive && found.searched && asked != nullptr &&
      found.error_count > 0 && furthest.fault != runtime::fault_too_long && furthest.at > first_part) {
    // The search's best partial match: where its first missing part was sought.
    add("no ");
    console::report_add_cp437(state.line, reinterpret_cast<const uint8_t*>(asked) + furthest.at, furthest.length);
    add(" (any case) in ");
    report_add_path(state.line, furthest.in);
  } else if (found.code == runtime::io_path_not_found && by_drive && found.searched) {
    add("no directory holding its path at or above ");
    report_add_path(state.line, current_directory());
  } else if (found.error_count > 0 && found.errors[0].fault != runtime::fault_too_long && asked != nullptr) {
    const runtime::NameError& e = found.errors[0];
    add(e.fault == runtime::fault_not_directory ? "no directory " : "no ");
    console::report_add_cp437(state.line, reinterpret_cast<const uint8_t*>(asked) + e.at, e.length);
    add(" (any case) in ");
    report_add_path(state.line, e.in);
  } else {
    add("does not resolve from ");
    report_add_path(state.line, current_directory());
  }
}

}  // namespace

void reset_failure_line() {
  state.subject_count = 0;
  state.current = -1;
  state.failed = false;
  state.asked = nullptr;
  state.log_opened = false;
}

void working_on(const char* bbs_name, bool keep_path, const char* asked) {
  state.asked = asked;
  int i = 0;
  while (i < state.subject_count && std::strcmp(state.subjects[i].name, bbs_name) != 0) ++i;
  if (i == state.subject_count) {
    if (i == subjects_kept) return;
    state.subjects[i] = {};
    state.subjects[i].name = bbs_name;
    ++state.subject_count;
  }
  state.current = i;
  Subject& s = state.subjects[i];
  if (!keep_path || s.known) return;
  const runtime::NameResolution& found = runtime::last_resolution();
  if (found.code != 0) return;
  std::strcpy(s.path, found.path);
  s.known = true;
}

void note_failure(int16_t code) {
  state.failed = true;
  state.code = code;
  state.name = "a file";
  state.known = false;
  if (state.current >= 0) {
    const Subject& s = state.subjects[state.current];
    state.name = s.name;
    state.known = s.known;
    if (s.known) std::strcpy(state.path, s.path);
  }
  if (!state.known) state.found = runtime::last_resolution();
}

void note_log_open(int16_t code) {
  state.log_opened = true;
  state.log_code = code;
  state.log_found = runtime::last_resolution();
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
  add_where(state.known, state.path, state.found, state.asked);
  add("):");
  report_add_code(line, state.code);
  // Where the report went wrong: its open, or a write of it (a full disk, 101).
  int16_t ended = static_cast<int16_t>(exit_code);
  if (state.log_opened && ended != state.code) {
    add(state.log_code != 0 ? "; ERROR.LOG (" : "; the report to ERROR.LOG (");
    if (state.log_found.code == 0) {
      report_add_path(line, state.log_found.path);
    } else {
      add_where(false, "", state.log_found, nullptr);
    }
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
