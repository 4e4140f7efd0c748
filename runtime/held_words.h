// How this host's messages name another program's hold on a file that an open waits for
// (open_busy in file_ops.h), one file per platform (held_words_posix.cpp, held_words_windows.cpp):
// a lease on POSIX is a hold like any other to the sysop; on Windows it is an open without
// sharing, and said so, as the Windows README says it.
#pragma once

namespace runtime {

// "held by another program" on POSIX, "held without sharing by another program" on Windows.
extern const char busy_open_words[];

}  // namespace runtime
