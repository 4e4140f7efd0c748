// A break request seen from below the console.
#pragma once

namespace runtime {

// Called before each host read of a text file, so that a file that never ends a line (a
// device) still ends the run at a pending break, as a console call would. The console fills it
// and may end the run from it; nullptr asks nothing.
extern void (*before_text_read)();

// Called at each try of a bounded wait for a held file (lock_wait.cpp), so that a break key
// pressed meanwhile is taken from the console at once, as a console call would take it, and
// never stays there for the next command. The console fills it and may end the run from it;
// nullptr asks nothing.
extern void (*during_file_wait)();

}  // namespace runtime
