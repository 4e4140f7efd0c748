// The steps of Torvane's run, which its --check runs too, over a table that writes nothing
// (errors/diagnosis/judging_ops.h): each notes the first operation that failed, with its code and
// its own address in logon_run.cpp, and returns false; the run then ends there as a run-time
// error, the check words what it met.
#pragma once
#include <type_traits>

#include "logon/records.h"
#include "runtime/dos_name.h"
#include "runtime/pstring.h"
#include "runtime/record_file.h"
#include "runtime/step.h"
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
  runtime::Text name;   // the last data file name made; empty when it could not be made
  char host_name[256];  // name with its terminating NUL: a joined name may fill all 255 characters
  char data_directory[runtime::host_path_max];  // the host directory of the data path, found once
  int data_held;        // its handle, held from its look-up until laston.dat is open in it
  int data_links;       // the links the walk to it followed, which count against each open's cap
  bool holding_data;    // whether data_held is held now
  runtime::OpenAccount data_account;  // what its look-up met
};
static_assert(std::is_trivially_destructible_v<RunState>);

// Reads the sysop name and the location from torvane.cfg, and closes it.
bool read_setup(RunState& s, runtime::StepFailure& failed);
// Whether torvane.cfg is an ordinary file, as a search for archive entries finds it; a look that
// fails is a failure of its own, not the setup message.
bool test_setup(bool& ordinary, runtime::StepFailure& failed);
// Opens renegade.dat for reading and writing and reads its record 0 (read_system).
bool open_system(RunState& s, runtime::StepFailure& failed);
// Reads record 0 of the open renegade.dat.
bool read_system(RunState& s, runtime::StepFailure& failed);
// Finds the host directory of renegade.dat's data path, and holds it: history.dat and laston.dat
// are both opened in that one directory, whatever is renamed meanwhile.
bool find_data_directory(RunState& s, runtime::StepFailure& failed);
// Opens history.dat in the data directory and reads today's record, the last (read_today).
bool open_history(RunState& s, runtime::StepFailure& failed);
// Reads today's record, the last, of the open history.dat.
bool read_today(RunState& s, runtime::StepFailure& failed);
// Opens laston.dat in the data directory, and then lets the directory go (let_data_directory_go).
bool open_laston(RunState& s, runtime::StepFailure& failed);
// Lets the data directory go, if it is held: other programs may rename or remove it meanwhile.
void let_data_directory_go(RunState& s);
// Takes laston.dat's lock for the shift and the new record, held until its close.
bool hold_laston(RunState& s, runtime::StepFailure& failed);
// Takes history.dat's lock for the update and reads today's record again under it.
bool hold_history(RunState& s, runtime::StepFailure& failed);
// Takes renegade.dat's lock for the update and reads record 0 again under it.
bool hold_system(RunState& s, runtime::StepFailure& failed);

}  // namespace logon
