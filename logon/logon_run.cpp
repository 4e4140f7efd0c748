#include "logon/logon_run.h"

#include <cstring>
#include <type_traits>

#include "console/colour_write.h"
#include "console/console.h"
#include "errors/exit_handler.h"
#include "logon/exit_codes.h"
#include "logon/records.h"
#include "logon/version.h"
#include "runtime/dos_name.h"
#include "runtime/io_codes.h"
#include "runtime/record_file.h"
#include "runtime/run_end.h"
#include "runtime/text_file.h"

namespace logon {

// The run's state, for the whole run; plain data, since the run end jumps out of every frame.
struct RunState {
  runtime::Text sysop_name;
  runtime::Text location;
  uint8_t answer;
  uint16_t hour, minute, day_of_week;
  int32_t today;  // index of the current day's record in history.dat
  SystemRecord system;
  HistoryRecord history;
  LastCallerRecord caller;
  runtime::TextFile setup;
  runtime::RecordFile renegade, history_file, laston;
  runtime::Text name;
  char host_name[256];  // name with its terminating NUL: a joined name may fill all 255 characters
  bool data_directory_known;
  char data_directory[runtime::host_path_max];  // the host directory of the data path, found once
};
static_assert(std::is_trivially_destructible_v<RunState>);

static RunState state;

// Asks question at the start of row, waits for Y or N in either case (every other key is
// ignored without a sound), and echoes the answer on its own line. Returns 'Y' or 'N'.
static uint8_t ask(int row, const char* question) {
  console::move_cursor(1, row);
  console::colour_write(question);
  uint8_t answer = 0;
  while (answer != 'Y' && answer != 'N') {
    answer = console::read_key();
    if (answer >= 'a' && answer <= 'z') answer = static_cast<uint8_t>(answer - 'a' + 'A');
  }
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

static bool ordinary_file(const char* name) { return console::find_entry(name, console::attr_archive); }

static void read_setup() {
  runtime::assign(state.setup, "torvane.cfg");
  runtime::reset(state.setup);
  RG_CHECK_IO();
  runtime::read_line(state.setup, state.sysop_name);
  RG_CHECK_IO();
  runtime::read_line(state.setup, state.location);
  RG_CHECK_IO();
  runtime::close(state.setup);
  RG_CHECK_IO();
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

// Opens a file in the BBS's data directory; a name that cannot be made is a path not found. The
// directory is found once, at the first file, and every data file is then looked up in it alone:
// a search that found it again might take another copy of the tree for the second file. A
// directory that cannot be found fails that first open with the resolver's code.
static void open_data_file(runtime::RecordFile& f, const char* file, int32_t record_size) {
  if (!data_file_name(state.system, file, state.name))
    runtime::run_error(runtime::io_path_not_found, runtime::source_segment(__FILE__), __LINE__);
  std::memcpy(state.host_name, state.name.chars, state.name.length);
  state.host_name[state.name.length] = 0;
  size_t file_at = 0;
  int16_t code = runtime::resolve_dos_directory(state.host_name, state.data_directory_known ? nullptr : state.data_directory,
                                                sizeof state.data_directory, &file_at);
  if (code != 0) {
    runtime::set_io_error(code);
    return;
  }
  state.data_directory_known = true;
  runtime::assign_in(f, state.data_directory, state.host_name + file_at);
  runtime::reset(f, record_size);
}

static void record_logon() {
  console::Time now = console::get_time();
  state.hour = now.hour;
  state.minute = now.minute;
  state.day_of_week = console::get_date().day_of_week;

  runtime::assign(state.renegade, "renegade.dat");
  runtime::reset(state.renegade, system_record_size);
  RG_CHECK_IO();
  runtime::read_record(state.renegade, &state.system);
  RG_CHECK_IO();

  open_data_file(state.history_file, "history.dat", history_record_size);
  RG_CHECK_IO();
  state.today = runtime::record_count(state.history_file) - 1;
  RG_CHECK_IO();
  runtime::seek(state.history_file, state.today);
  RG_CHECK_IO();
  runtime::read_record(state.history_file, &state.history);
  RG_CHECK_IO();

  open_data_file(state.laston, "laston.dat", last_caller_record_size);
  RG_CHECK_IO();
  // Held from the shift to the close: another run's shift or Kelpward waits for the whole list.
  runtime::lock(state.laston);
  RG_CHECK_IO();
  last_caller_shift(state.laston);

  compose_last_caller(state.caller, {state.sysop_name.view(), state.location.view(), state.hour,
                                     state.minute, state.day_of_week, 0});
  runtime::write_record(state.laston, &state.caller);
  RG_CHECK_IO();
  runtime::close(state.laston);
  RG_CHECK_IO();
}

// Each record is read again under its file's lock, at the index it was read from, and only its
// counter changes: what another run or the BBS wrote while the question waited is kept.
static void update_files() {
  runtime::lock(state.history_file);
  RG_CHECK_IO();
  runtime::seek(state.history_file, state.today);
  RG_CHECK_IO();
  runtime::read_record(state.history_file, &state.history);
  RG_CHECK_IO();
  set_day_counter(state.history, static_cast<uint16_t>(day_counter(state.history) + 1));
  runtime::seek(state.history_file, state.today);
  RG_CHECK_IO();
  runtime::write_record(state.history_file, &state.history);
  RG_CHECK_IO();
  runtime::unlock(state.history_file);
  RG_CHECK_IO();

  // Back where it came from: record 0, never over a further record of a longer file.
  runtime::lock(state.renegade);
  RG_CHECK_IO();
  runtime::seek(state.renegade, 0);
  RG_CHECK_IO();
  runtime::read_record(state.renegade, &state.system);
  RG_CHECK_IO();
  // 1 whatever it held: the logon starts the counter again at 0 and this update counts it once.
  set_system_counter(state.system, 1);
  runtime::seek(state.renegade, 0);
  RG_CHECK_IO();
  runtime::write_record(state.renegade, &state.system);
  RG_CHECK_IO();
  runtime::unlock(state.renegade);
  RG_CHECK_IO();
  runtime::close(state.renegade);
  RG_CHECK_IO();
  runtime::close(state.history_file);
  RG_CHECK_IO();
}

void run_torvane() {
  errors::install_exit_handler();
  state.data_directory_known = false;
  runtime::assign(errors::program_title, "Torvane");
  console::break_check = false;
  read_setup();

  banner();
  state.answer = ask(5, "|03Do you wish to logon localy? |08(|14y|10/|14n|08) |05: ");
  if (state.answer == 'N') {
    console::write_line_end();
    alarm_tones();
    console::colour_write("|20     No Changes made.");
    runtime::halt(exit_done);
  }
  bool ordinary = ordinary_file("torvane.cfg");
  RG_CHECK_IO();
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
