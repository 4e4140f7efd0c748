#include "logon/logon_run.h"

#include <cstring>

#include "console/colour_write.h"
#include "console/console.h"
#include "errors/exit_handler.h"
#include "errors/diagnosis/failure_line.h"
#include "logon/data_directory.h"
#include "logon/exit_codes.h"
#include "logon/records.h"
#include "logon/steps.h"
#include "logon/version.h"
#include "runtime/ascii_case.h"
#include "runtime/dos_name.h"
#include "runtime/held_walk.h"
#include "runtime/io_codes.h"
#include "runtime/open_files.h"
#include "runtime/record_file.h"
#include "runtime/run_end.h"
#include "runtime/text_file.h"

namespace logon {

static RunState state;
static runtime::StepFailure run_failed;

// Ends the run at the operation a step on file failed at; the failure line words what the open
// of that file met, from its own account.
static void ran(const char* file, runtime::OpenAccount& account, bool step_ok) {
  errors::working_on(file, &account);
  if (!step_ok) runtime::end_on_failure(run_failed);
}

// Asks question at the start of row, waits for Y or N in either case (every other key is
// ignored without a sound), and echoes the answer on its own line. Returns 'Y' or 'N'.
static uint8_t ask(int row, const char* question) {
  console::move_cursor(1, row);
  console::colour_write(question);
  uint8_t key = 0;
  while (key != 'y' && key != 'n') key = runtime::ascii_lower(console::read_key());
  uint8_t answer = key == 'y' ? 'Y' : 'N';
  console::write_text(answer == 'Y' ? "Yes" : "No");
  console::write_line_end();
  return answer;
}

static void alarm_tones() {
  static const struct { uint16_t freq_hz, length_ms; } steps[] = {
      {1100, 100}, {900, 100}, {800, 50}, {900, 100}, {1100, 100},
  };
  for (const auto& step : steps) {
    console::tone_on(step.freq_hz);
    console::pause(step.length_ms);
  }
  console::tone_off();
}

[[noreturn]] static void fatal_message(const char* text) {
  console::write_line_end();
  console::write_text(" Error : ");
  console::write_text(text);
  console::write_text("\x07");
  console::write_line_end();
  console::pause(100);
  runtime::halt(exit_declined);
}

bool test_setup(bool& ordinary, runtime::StepFailure& failed) {
  ordinary = console::find_entry("torvane.cfg", console::attr_archive);
  RG_STEP_IO(failed, "the file-type test of", "torvane.cfg");
  return true;
}

bool read_setup(RunState& s, runtime::StepFailure& failed) {
  runtime::assign(s.setup, "torvane.cfg");
  runtime::reset(s.setup);
  RG_STEP_IO(failed, "the open of", "torvane.cfg");
  runtime::read_line(s.setup, s.sysop_name);
  RG_STEP_IO(failed, "the read of line 1 of", "torvane.cfg");
  runtime::read_line(s.setup, s.location);
  RG_STEP_IO(failed, "the read of line 2 of", "torvane.cfg");
  runtime::close(s.setup);
  RG_STEP_IO(failed, "the close of", "torvane.cfg");
  return true;
}

static void banner() {
  console::clear_screen();
  console::colour_write("|11T|03O|08RVANE |05(|13v" TORVANE_VERSION "\xE2|05)");
  console::colour_write_line(" |03(|1110-05 Exp - 05-11 Exp|03)");
  console::colour_write_line("|01(|09Renegade|01) |11S|03y|08sop |11L|03o|08cal |11L|03o|08gon");
  console::colour_write_line("|08Answer |14Y|08 twice: your logon goes to laston.dat, today's count to history.dat");
  uint8_t rule[72];
  rule[0] = '|';
  rule[1] = '0';
  rule[2] = '8';
  rule[3] = '-';
  for (int i = 0; i < 68; ++i) rule[4 + i] = 0xC4;
  console::colour_write(rule, sizeof rule);
  console::colour_write("--");
}

// Names a file in the BBS's data directory and opens it, leaving its code pending. Returns false
// when the name cannot be made: the caller notes that as a path not found, at a site of its own.
static bool open_data_file(RunState& s, runtime::RecordFile& f, const char* file, int32_t record_size) {
  if (!data_file_name(s.system, file, s.name)) {
    runtime::note_unnamed(f.account);
    return false;
  }
  std::memcpy(s.host_name, s.name.chars, s.name.length);
  s.host_name[s.name.length] = 0;
  size_t file_at = 0;
  runtime::resolve_dos_directory(s.host_name, nullptr, 0, &file_at);
  runtime::assign_in(f, s.data_directory, s.holding_data ? s.data_held : runtime::at_current, s.data_links,
                     s.host_name + file_at);
  runtime::reset(f, record_size);
  return true;
}

bool open_system(RunState& s, runtime::StepFailure& failed) {
  runtime::assign(s.renegade, "renegade.dat");
  runtime::reset(s.renegade, system_record_size);
  RG_STEP_IO(failed, "the open of", "renegade.dat");
  return read_system(s, failed);
}

bool read_system(RunState& s, runtime::StepFailure& failed) {
  runtime::read_record(s.renegade, &s.system);
  RG_STEP_IO(failed, "the read of record 0 of", "renegade.dat");
  return true;
}

// Found once, before the first data file, and every data file is then looked up in it alone: a
// search that found it again might take another copy of the tree for the second file.
bool find_data_directory(RunState& s, runtime::StepFailure& failed) {
  let_data_directory_go(s);
  int held = runtime::at_current;
  int16_t code = look_up_data_directory(s.system, "history.dat", s.name, s.host_name, s.data_directory,
                                        sizeof s.data_directory, &held, &s.data_account);
  if (code == data_file_unnamed) runtime::note_unnamed(s.data_account);
  if (code == data_file_unnamed) RG_STEP_FAIL(failed, runtime::io_path_not_found, "the naming of", "history.dat");
  if (code != 0) RG_STEP_FAIL(failed, code, "the search for", "the data directory");
  // Noted among the open files, so that a run ending early lets it go as it closes them.
  if (held >= 0 && !runtime::note_open(held, s.data_directory)) {
    runtime::let_go(held);
    RG_STEP_FAIL(failed, runtime::io_too_many_open_files, "the hold of", "the data directory");
  }
  s.data_held = held;
  s.data_links = s.data_account.found.links.count;
  s.holding_data = true;
  return true;
}

void let_data_directory_go(RunState& s) {
  if (!s.holding_data) return;
  s.holding_data = false;
  if (s.data_held >= 0) runtime::note_closed(s.data_held);
  runtime::let_go(s.data_held);
}

bool open_history(RunState& s, runtime::StepFailure& failed) {
  if (!open_data_file(s, s.history_file, "history.dat", history_record_size))
    RG_STEP_FAIL(failed, runtime::io_path_not_found, "the naming of", "history.dat");
  RG_STEP_IO(failed, "the open of", "history.dat");
  return read_today(s, failed);
}

bool read_today(RunState& s, runtime::StepFailure& failed) {
  s.today = runtime::record_count(s.history_file) - 1;
  RG_STEP_IO(failed, "the record count of", "history.dat");
  runtime::seek(s.history_file, s.today);
  RG_STEP_IO(failed, "the seek in", "history.dat");
  runtime::read_record(s.history_file, &s.history);
  RG_STEP_IO(failed, "the read of", "history.dat");
  return true;
}

bool open_laston(RunState& s, runtime::StepFailure& failed) {
  bool made = open_data_file(s, s.laston, "laston.dat", last_caller_record_size);
  let_data_directory_go(s);
  if (!made) RG_STEP_FAIL(failed, runtime::io_path_not_found, "the naming of", "laston.dat");
  RG_STEP_IO(failed, "the open of", "laston.dat");
  return true;
}

// Held from the shift to the close: another run's shift or Kelpward waits for the whole list.
bool hold_laston(RunState& s, runtime::StepFailure& failed) {
  runtime::lock(s.laston);
  RG_STEP_IO(failed, "the lock of", "laston.dat");
  return true;
}

// Each record is read again under its file's lock, at the index it was read from, and only its
// counter changes: what another run or the BBS wrote while the question waited is kept.
bool hold_history(RunState& s, runtime::StepFailure& failed) {
  runtime::lock(s.history_file);
  RG_STEP_IO(failed, "the lock of", "history.dat");
  runtime::seek(s.history_file, s.today);
  RG_STEP_IO(failed, "the locked seek in", "history.dat");
  runtime::read_record(s.history_file, &s.history);
  RG_STEP_IO(failed, "the locked read of", "history.dat");
  return true;
}

// Back where it came from: record 0, never over a further record of a longer file.
bool hold_system(RunState& s, runtime::StepFailure& failed) {
  runtime::lock(s.renegade);
  RG_STEP_IO(failed, "the lock of", "renegade.dat");
  runtime::seek(s.renegade, 0);
  RG_STEP_IO(failed, "the locked seek in", "renegade.dat");
  runtime::read_record(s.renegade, &s.system);
  RG_STEP_IO(failed, "the locked read of", "renegade.dat");
  return true;
}

static void record_logon() {
  console::Time now = console::get_time();
  state.hour = now.hour;
  state.minute = now.minute;
  state.day_of_week = console::get_date().day_of_week;

  ran("renegade.dat", state.renegade.account, open_system(state, run_failed));
  ran("history.dat", state.data_account, find_data_directory(state, run_failed));
  ran("history.dat", state.history_file.account, open_history(state, run_failed));
  ran("laston.dat", state.laston.account, open_laston(state, run_failed));
  ran("laston.dat", state.laston.account, hold_laston(state, run_failed));
  last_caller_shift(state.laston);

  compose_last_caller(state.caller, {state.sysop_name.view(), state.location.view(), state.hour,
                                     state.minute, state.day_of_week, 0});
  runtime::write_record(state.laston, &state.caller);
  RG_CHECK_IO("the write of", "laston.dat");
  runtime::close(state.laston);
  RG_CHECK_IO("the close of", "laston.dat");
}

static void update_files() {
  ran("history.dat", state.history_file.account, hold_history(state, run_failed));
  set_day_counter(state.history, static_cast<uint16_t>(day_counter(state.history) + 1));
  runtime::seek(state.history_file, state.today);
  RG_CHECK_IO("the seek to write", "history.dat");
  runtime::write_record(state.history_file, &state.history);
  RG_CHECK_IO("the write of", "history.dat");
  runtime::unlock(state.history_file);
  RG_CHECK_IO("the unlock of", "history.dat");

  ran("renegade.dat", state.renegade.account, hold_system(state, run_failed));
  // 1 whatever it held: the logon starts the counter again at 0 and this update counts it once.
  set_system_counter(state.system, 1);
  runtime::seek(state.renegade, 0);
  RG_CHECK_IO("the seek to write", "renegade.dat");
  runtime::write_record(state.renegade, &state.system);
  RG_CHECK_IO("the write of", "renegade.dat");
  runtime::unlock(state.renegade);
  RG_CHECK_IO("the unlock of", "renegade.dat");
  runtime::close(state.renegade);
  RG_CHECK_IO("the close of", "renegade.dat");
  errors::working_on("history.dat", &state.history_file.account);
  runtime::close(state.history_file);
  RG_CHECK_IO("the close of", "history.dat");
}

void run_torvane() {
  errors::install_exit_handler();
  state.holding_data = false;
  runtime::assign(errors::program_title, "Torvane");
  console::break_check = false;
  ran("torvane.cfg", state.setup.account, read_setup(state, run_failed));

  banner();
  state.answer = ask(5, "|03Do you wish to logon localy? |08(|14y|10/|14n|08) |05: ");
  if (state.answer == 'N') {
    console::write_line_end();
    alarm_tones();
    console::colour_write("|20     No Changes made.");
    runtime::halt(exit_done);
  }
  bool ordinary = false;
  ran("torvane.cfg", state.setup.account, test_setup(ordinary, run_failed));
  if (!ordinary) fatal_message("TORVANE.CFG not found.");

  record_logon();

  state.answer = ask(6, "|03Do you wish to update files? |08(|14y|10/|14n|08) |05: ");
  if (state.answer == 'N') {
    alarm_tones();
    console::write_line_end();
    console::colour_write("     No Changes made.");
    console::write_line_end();
    runtime::halt(exit_declined);
  }
  update_files();
  runtime::halt(exit_done);
}

}  // namespace logon
