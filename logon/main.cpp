#include "console/console.h"
#include "console/terminal_device.h"
#include "logon/logon_run.h"
#include "runtime/run_end.h"

int main() {
  console::terminal_start();
  console::use_device(console::terminal_device);
  int status = runtime::run_program(logon::run_torvane);
  console::terminal_stop();
  return status;
}
