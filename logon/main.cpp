#include "console/console.h"
#include "console/report_out.h"
#include "console/terminal_device.h"
#include "errors/diagnosis/failure_line.h"
#include "logon/check.h"
#include "logon/logon_run.h"
#include "logon/usage.h"
#include "runtime/command_line.h"
#include "runtime/run_end.h"
#include "runtime/std_streams.h"

int main(int argc, char** argv) {
  runtime::open_closed_standard_streams();
  int answered = runtime::answer_command_line(argc, argv, logon::command_line, console::error_out_ascii);
  if (answered >= 0) return answered;
  if (runtime::command_option(argc, argv) == runtime::option_check) return logon::run_check();
  console::terminal_start();
  console::use_device(console::terminal_device);
  int status = runtime::run_program(logon::run_torvane);
  console::terminal_stop();
  // After the terminal is handed back and the standard message, what failed or what stopped the
  // run; the status stays the run's.
  errors::write_failure_line("torvane", status);
  console::write_stop_line("torvane", status);
  return status;
}
