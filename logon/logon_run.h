// Torvane's run: a local logon recorded in laston.dat, history.dat and renegade.dat.
#pragma once

namespace logon {

// The whole run, from installing the exit handler to the last file closed. Ends through the
// run end; call it through runtime::run_program.
void run_torvane();

}  // namespace logon
