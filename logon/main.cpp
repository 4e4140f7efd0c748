#include "console/console.h"
#include "console/terminal_device.h"
#include "logon/logon_run.h"
#include "logon/usage.h"
#include "runtime/command_line.h"
#include "runtime/run_end.h"
#include "runtime/std_streams.h"

int main(int argc, char** argv) {
  runtime::open_closed_standard_streams();
  if (runtime::answer_command_line(argc, argv, logon::usage, logon::version_line)) return 0;
  console::terminal_start();
  console::use_device(console::terminal_device);
  int status = runtime::run_program(logon::run_torvane);
  console::terminal_stop();
  return status;
}
