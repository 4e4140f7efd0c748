// What the run-time library asks of the console from below it: a break request taken during a
// long call, and the line a long wait for a held file shows.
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

// Called when a wait for a held file has gone on a while (lock_wait.h) with the line that says
// what it waits for (UTF-8), and with nullptr when that wait ends, whichever way. The console
// fills it and shows the line on the bottom row, apart from the screen the program wrote;
// nullptr shows nothing (--check, which has no screen).
extern void (*file_wait_notice)(const char* line);

}  // namespace runtime
