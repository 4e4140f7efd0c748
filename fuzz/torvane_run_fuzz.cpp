// A whole Torvane run on the in-memory console and file system, its files, keys and one optional
// failing file operation taken from the fuzzer's bytes.
//
// Input: parts separated by the line "\n@@\n": control bytes, keys, torvane.cfg, renegade.dat,
// history.dat, laston.dat. Control byte 0: bit 0 pads renegade.dat with zeros to one record,
// bit 1 repeats laston.dat's part (byte 1 + 1) times; bytes 2-3: the operation that fails
// (0 for none, else the operation number + 1), byte 4 how it fails (bit 7: a partial read or
// write, else an error), bytes 5-6 the bytes a partial read or write moves.
//
// Invariants: no crash and no sanitizer finding; the screen's cursor stays on the screen; and the
// files are in a state the run's end allows: laston.dat grows by exactly one record with the new
// record on top, or the run ended before that (nothing written, or a run-time error with its one
// report in ERROR.LOG and the files as the failure rules leave them).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/screen.h"
#include "testkit/memory_fs.h"
#include "logon/logon_run.h"
#include "runtime/run_end.h"
#include "testkit/console_state.h"
#include "testkit/memory_device.h"

namespace {

constexpr size_t system_size = 9471;
constexpr size_t history_size = 45;
constexpr size_t caller_size = 92;

// What the failure report shows besides the broken invariant.
std::string run_summary;

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "invariant broken: %s\n%s\n", what, run_summary.c_str());
  std::abort();
}

std::vector<std::string> split(const uint8_t* data, size_t size) {
  const std::string sep = "\n@@\n";
  std::string all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = all.find(sep, start);
    if (at == std::string::npos) {
      parts.push_back(all.substr(start));
      break;
    }
    parts.push_back(all.substr(start, at - start));
    start = at + sep.size();
  }
  while (parts.size() < 6) parts.push_back("");
  return parts;
}

void discard(const char*, int) {}

bool prefix_of_new(const std::string& now, const std::string& old, const std::string& done) {
  if (now.size() != old.size() || old.size() != done.size()) return false;
  size_t p = 0;
  while (p < now.size() && now[p] == done[p]) ++p;
  return now.compare(p, std::string::npos, old, p, std::string::npos) == 0;
}

uint32_t le32(const std::string& b, size_t o) {
  return static_cast<uint8_t>(b[o]) | static_cast<uint8_t>(b[o + 1]) << 8 | static_cast<uint8_t>(b[o + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[o + 3])) << 24;
}

// What the finished files must be, from the files before the run.
struct Expected {
  std::string history_counted;  // "" when history.dat has no whole record
  std::string renegade_written; // "" when renegade.dat has no whole record
};

Expected expected_from(const std::string& history, const std::string& renegade) {
  Expected e;
  size_t days = history.size() / history_size;
  if (days > 0) {
    e.history_counted = history;
    size_t at = (days - 1) * history_size + 21;
    uint16_t counter = static_cast<uint16_t>(static_cast<uint8_t>(history[at]) | static_cast<uint8_t>(history[at + 1]) << 8);
    ++counter;
    e.history_counted[at] = static_cast<char>(counter & 0xFF);
    e.history_counted[at + 1] = static_cast<char>(counter >> 8);
  }
  if (renegade.size() >= system_size) {
    e.renegade_written = renegade;
    e.renegade_written.replace(5902, 4, std::string("\x01\0\0\0", 4));
  }
  return e;
}

// laston.dat after the shift with the new record (whole or in part) on top: the former whole
// records from index 1, the file exactly one record longer in records.
bool grown_by_one(const std::string& now, const std::string& old, bool whole_new_record) {
  size_t n = old.size() / caller_size;
  if (now.size() != (n + 1) * caller_size) return false;
  if (now.compare(caller_size, n * caller_size, old, 0, n * caller_size) != 0) return false;
  if (!whole_new_record) return true;
  // The new record's fixed fields: number 0, second number 1, "LoCaL", flag 0.
  return le32(now, 0) == 0 && now[41] == 1 && now[42] == 0 && now.compare(74, 6, "\x05LoCaL") == 0 &&
         now[91] == 0 && now.compare(80, 7, "\x06" "01:05p") == 0 && now[89] == 2 && now[90] == 0;
}

// Part way through the shift: each former whole record at its old index, its new one or both.
bool shift_state(const std::string& now, const std::string& old) {
  size_t n = old.size() / caller_size;
  for (size_t k = 0; k < n; ++k) {
    bool at_old = now.size() >= (k + 1) * caller_size && now.compare(k * caller_size, caller_size, old, k * caller_size, caller_size) == 0;
    bool at_new = now.size() >= (k + 2) * caller_size &&
                  now.compare((k + 1) * caller_size, caller_size, old, k * caller_size, caller_size) == 0;
    if (!at_old && !at_new) return false;
  }
  return true;
}

std::string answer_on_row(int row) {
  const uint8_t* cells = console::text_buffer();
  std::string s;
  for (int c = 38; c <= 40; ++c) s += static_cast<char>(cells[console::cell_offset(c, row)]);
  return s;
}

bool row_starts(int row, const char* text) {
  const uint8_t* cells = console::text_buffer();
  for (int i = 0; text[i]; ++i)
    if (cells[console::cell_offset(1 + i, row)] != static_cast<uint8_t>(text[i])) return false;
  return true;
}

const int fault_errnos[] = {EACCES, ENOENT, EIO, ENOSPC, EMFILE, EROFS, ENXIO, EBADF, ENOTDIR, EINVAL};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  std::vector<std::string> parts = split(data, size);
  const std::string& control = parts[0];
  auto control_byte = [&](size_t i) { return i < control.size() ? static_cast<uint8_t>(control[i]) : 0; };

  std::string renegade = parts[3];
  if ((control_byte(0) & 1) && renegade.size() < system_size) renegade.resize(system_size, '\0');
  std::string laston = parts[5];
  if (control_byte(0) & 2) {
    std::string unit = laston;
    for (int i = 0; i < control_byte(1); ++i) laston += unit;
  }
  const std::string& history = parts[4];

  static fuzzing::MemoryFs fs;
  fuzzing::use_memory_fs(fs);
  fuzzing::put_file(fs, "torvane.cfg", parts[2]);
  fuzzing::put_file(fs, "renegade.dat", renegade);
  fuzzing::put_file(fs, "history.dat", history);
  fuzzing::put_file(fs, "laston.dat", laston);
  unsigned fault = control_byte(2) | control_byte(3) << 8;
  if (fault != 0) {
    fs.fail_at = static_cast<long>(fault) - 1;
    fs.fail_errno = fault_errnos[control_byte(4) % (sizeof fault_errnos / sizeof fault_errnos[0])];
    fs.fail_partial = (control_byte(4) & 0x80) != 0;
    fs.partial_bytes = control_byte(5) | static_cast<size_t>(control_byte(6)) << 8;
  }

  static console::MemoryConsole m;
  m = console::MemoryConsole{};
  m.keys = parts[1];
  m.start = {2026, 12, 22, 2, 13, 5, 0, 0};  // a Tuesday, 13:05
  console::use_memory_console(m);
  auto saved_output = runtime::standard_output;
  runtime::standard_output = discard;
  int status = runtime::run_program(logon::run_torvane);
  runtime::standard_output = saved_output;
  fuzzing::stop_memory_fs();

  check(console::cursor_column() >= 1 && console::cursor_column() <= 80, "cursor column on the screen");
  check(console::cursor_row() >= 1 && console::cursor_row() <= 25, "cursor row on the screen");

  const fuzzing::MemoryFile* f_laston = fuzzing::find_file(fs, "laston.dat");
  const fuzzing::MemoryFile* f_history = fuzzing::find_file(fs, "history.dat");
  const fuzzing::MemoryFile* f_renegade = fuzzing::find_file(fs, "renegade.dat");
  const fuzzing::MemoryFile* f_log = fuzzing::find_file(fs, "ERROR.LOG");
  check(f_laston && f_history && f_renegade, "no BBS file removed");
  const std::string& now_laston = f_laston->bytes;
  const std::string& now_history = f_history->bytes;
  const std::string& now_renegade = f_renegade->bytes;
  Expected e = expected_from(history, renegade);

  const int16_t code = runtime::termination.exit_code;
  // A fault on the handler's own look for ERROR.LOG loses the report without making a log (it is
  // not known to be absent, so none is made beside it): the error address then lies in the handler.
  const bool lost_in_handler =
      f_log == nullptr && runtime::termination.error_segment == runtime::source_segment("exit_handler.cpp");
  const bool run_time_error = f_log != nullptr || lost_in_handler;
  run_summary = "status " + std::to_string(status) + ", exit code " + std::to_string(code) + ", operations " +
                std::to_string(fs.operations) + ", error log:\n" + (f_log ? f_log->bytes.substr(0, 400) : "(none)");
  if (!run_time_error) {
    // Ended by an answer, or by the end of the keys (255): the echoes tell which.
    std::string a1 = answer_on_row(5), a2 = answer_on_row(6);
    bool first_yes = a1 == "Yes", first_no = a1 == "No ";
    bool second_yes = first_yes && a2 == "Yes", second_no = first_yes && a2 == "No ";
    bool fatal = first_yes && row_starts(7, " Error : TORVANE.CFG not found.");
    bool logon_recorded = first_yes && !fatal;
    if (first_no) check(status == 0, "first N ends with 0");
    else if (fatal) check(status == 1, "the fatal message ends with 1");
    else if (second_yes) check(status == 0, "Y, Y ends with 0");
    else if (second_no) check(status == 1, "Y, N ends with 1");
    else check(status == 255, "an end of the keys is a break");

    if (logon_recorded && (second_yes || second_no || status == 255)) {
      check(grown_by_one(now_laston, laston, true), "laston.dat grew by exactly the new record");
    } else {
      check(now_laston == laston, "laston.dat untouched before the logon");
    }
    if (second_yes) {
      check(now_history == e.history_counted, "history.dat counted");
      check(now_renegade == e.renegade_written, "renegade.dat written with counter 1");
    } else {
      check(now_history == history, "history.dat untouched");
      check(now_renegade == renegade, "renegade.dat untouched");
    }
  } else {
    // A run-time error: its report, the exit code, and the files as far as the run got.
    static const std::string no_log;
    const std::string& log = f_log != nullptr ? f_log->bytes : no_log;
    std::string code_line = "Exitcode = " + std::to_string(code) + "\r\n";
    check(status == (static_cast<uint16_t>(code) & 0xFF), "the exit status is the error code");
    check(code != 0 && code != 1 && code != 255, "an error code is no answer's code");
    // The handler clears the error address when it has written its report; a failure inside it
    // (the fuzzer's fault hitting the log) leaves the new error's address, in the handler.
    bool handler_done = runtime::termination.error_segment == 0 && runtime::termination.error_offset == 0;
    if (!handler_done)
      check(runtime::termination.error_segment == runtime::source_segment("exit_handler.cpp"),
            "only a failure inside the exit handler keeps the error address");
    bool report_done = log.size() >= 82 && log.compare(log.size() - 82, 82, std::string(80, '-') + "\r\n") == 0;
    if (handler_done) check(report_done, "a finished handler wrote a whole report");
    if (handler_done) {
      check(log.find(code_line) != std::string::npos, "the report names the code");
      check(log.find("Run-time error occurred") == log.rfind("Run-time error occurred"), "one report");
      check(log.compare(0, 31, "Error Log Generated by Torvane\r") == 0, "the report names the tool");
    }
    bool laston_unchanged = now_laston == laston;
    bool laston_complete = grown_by_one(now_laston, laston, true);
    bool laston_shifting = shift_state(now_laston, laston) && now_laston.size() <= (laston.size() / caller_size + 1) * caller_size;
    bool laston_shifted = grown_by_one(now_laston, laston, false);
    check(laston_unchanged || laston_complete || laston_shifting || laston_shifted, "laston.dat in an allowed state");
    bool history_unchanged = now_history == history;
    bool history_counted = !e.history_counted.empty() && now_history == e.history_counted;
    bool history_part = !e.history_counted.empty() && prefix_of_new(now_history, history, e.history_counted);
    check(history_unchanged || history_counted || history_part, "history.dat old or counted");
    bool renegade_unchanged = now_renegade == renegade;
    bool renegade_part = !e.renegade_written.empty() && prefix_of_new(now_renegade, renegade, e.renegade_written);
    check(renegade_unchanged || renegade_part, "renegade.dat old or written");
    if (!history_unchanged || !renegade_unchanged) check(laston_complete, "laston.dat complete before the counters");
    if (!renegade_unchanged) check(history_counted, "history.dat counted before renegade.dat");
  }
  return 0;
}
