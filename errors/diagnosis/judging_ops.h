// The file-operations table --check runs the run's own steps over: put in place of
// runtime::file_ops for the check, it passes on what only looks to the table it replaced (an
// open of a file that is there, for reading or for reading and writing, changes nothing and goes
// through as well) and judges the rest. Nothing is ever made, cut, written, synced or locked on
// disk; what the steps would have done is recorded and answered as done, so they go on as a run
// would.
// - An open that may create answers "would create" where nothing of that name is there (a handle
//   of its own that the later entries accept), once the directory's rights allow a new file;
//   where the file is there it opens for reading and writing, as a run's open does.
// - A lock is asked about (lock_held, which takes nothing where the host can) and answered as
//   taken, so the check never sits out the wait a run would; what a run would meet there is kept.
// - Writes, cuts, syncs, unlocks and the close of a file written are kept and answered as done.
#pragma once
#include <cstdint>

namespace errors {

// What the judged entries met since the table was put in place or the record last cleared.
struct Judgment {
  int creates;            // opens that would have made their file
  int locks;              // locks asked about
  int lock_held;          // the last lock asked about: 1 held by another run, 0 free, or -error
  int16_t lock_code;      // what a run's lock would meet there: 0, access denied (5) while held,
                          // or the I/O code of the asking's failure
  int writes;             // writes, each answered as stored whole
  int64_t bytes_written;
  int cuts;               // truncates
  int syncs;              // syncs of a file
  int directory_syncs;
  int unlocks;
  int closes_after_write;  // closes of a handle something was written to or cut
};

// Puts the judging table in place of runtime::file_ops, over the table in use now, and clears
// the record. Not nested: a second call while judging does nothing.
void start_judging();
// Puts back the table start_judging replaced. Handles of files that would be made go with it.
void stop_judging();
// Whether the judging table is in place.
bool judging();
// The record since start_judging or clear_judgment.
const Judgment& judgment();
void clear_judgment();

}  // namespace errors
