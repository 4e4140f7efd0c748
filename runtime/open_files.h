// The host handles a run holds open, so the run end can close them all, as DOS closes a
// program's files at its exit: a run that ends early (a run-time error, a break) leaves no
// handle, and no lock, behind in the process.
#pragma once

namespace runtime {

// A run keeps at most four files open at once; the table leaves room to spare.
constexpr int max_open_files = 16;

// Notes a handle just opened through file_ops, with the host path it was opened by (kept whole
// up to host_path_max - 1 bytes). Returns false, noting nothing, when the table is full: the
// caller closes the handle and fails the open (too many open files, 4).
bool note_open(int handle, const char* path);
// Forgets a handle just closed.
void note_closed(int handle);
// The host path a noted handle was opened by, for a message that names the file (a wait for its
// lock); "" for a handle not noted.
const char* open_file_path(int handle);
// Closes every handle still noted; the run end calls it once the hooks have run.
void close_open_files();

}  // namespace runtime
