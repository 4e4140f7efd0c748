// The host handles a run holds open, so the run end can close them all, as DOS closes a
// program's files at its exit: a run that ends early (a run-time error, a break) leaves no
// handle, and no lock, behind in the process.
#pragma once

namespace runtime {

// Notes a handle just opened through file_ops, or forgets one just closed.
void note_open(int handle);
void note_closed(int handle);
// Closes every handle still noted; the run end calls it once the hooks have run.
void close_open_files();

}  // namespace runtime
