/*
 * Replaces laston.dat with one fresh record, from the banner to the end of the process.
 * run_kelpward takes the time, opens the file, composes the record, writes it, closes the file and
 * halts. open_laston hands a failure back to its caller because the check calls it too and has to
 * go on reporting; the write and the close belong to the run alone and are checked on the spot.
 */
#include "initializer/initializer_run.h"

#include "console/colour_write.h"
#include "console/console.h"
#include "errors/diagnosis/failure_line.h"
#include "initializer/exit_codes.h"
#include "initializer/steps.h"
#include "initializer/version.h"
#include "logon/records.h"
#include "runtime/record_file.h"
#include "runtime/run_end.h"

namespace initializer {

// Fixed text A and fixed text B of the record.
constexpr char bbs_name[] = "|01(|09Renegade BBS|01)";
constexpr char tool_name[] = "|01(|09Kelpward v" KELPWARD_VERSION "\xE1|01)";
// sizeof counts the closing zero, hence the - 1. The version is part of the second text: its four
// characters give 26, and a fifth would give 27 and stop the build.
static_assert(sizeof bbs_name - 1 == 23 && sizeof tool_name - 1 == 26);

static RunState state;
static runtime::StepFailure run_failed;

bool open_laston(RunState& s, runtime::StepFailure& failed) {
  runtime::assign(s.laston, "laston.dat");
  runtime::rewrite(s.laston, logon::last_caller_record_size);
  RG_STEP_IO(failed, "the create of", "laston.dat");
  return true;
}

void run_kelpward() {
  errors::reset_failure_line();
  console::clear_screen();
  console::colour_write("|11T|03O|08RVANE |05(|13v" KELPWARD_VERSION "\xE1|05)");
  console::colour_write_line(" |03(|1110-05 Exp - 05-11 Exp|03)");
  console::colour_write_line("|01(|09Renegade|01) |11L|03a|08ston.dat |11C|03r|08eater");
  console::colour_write_line("|08Replaces laston.dat in this directory with a single fresh record");

  console::Time now = console::get_time();
  state.hour = now.hour;
  state.minute = now.minute;
  state.day_of_week = console::get_date().day_of_week;

  // The file's account is registered before the result is acted on, so it is already in place when
  // end_on_failure runs.
  bool opened = open_laston(state, run_failed);
  errors::working_on("laston.dat", &state.laston.account);
  if (!opened) runtime::end_on_failure(run_failed);
  logon::compose_last_caller(state.record, {bbs_name, tool_name, state.hour, state.minute,
                                            state.day_of_week, 1});
  console::colour_write("|03Creating file : ");
  // "Done" comes before the close, so the record reaches the disk here, with its write.
  runtime::write_record_synced(state.laston, &state.record);
  RG_CHECK_IO("the write of", "laston.dat");
  console::pause(130);
  console::tone_on(1000);
  console::pause(100);
  console::tone_off();
  console::colour_write_line("|15Done");
  console::colour_write_line("|03Laston.dat created ");
  // Closing also gives up the lock taken at the open, and its result is checked separately from
  // the write's.
  runtime::close(state.laston);
  RG_CHECK_IO("the close of", "laston.dat");
  // A break that came after the last output still ends the run as a break.
  console::check_break();
  runtime::halt(exit_done);
}

}  // namespace initializer
