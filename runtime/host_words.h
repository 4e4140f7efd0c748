// The host's own words in what the tools say, one file per platform (host_words_posix.cpp,
// host_words_windows.cpp), so that a message reads as the sysop's system speaks: a lease on POSIX,
// an open without sharing on Windows, as the Windows README says it.
#pragma once

namespace runtime {

// Another program's hold on a file that an open waits for (open_busy in file_ops.h), as the wait's
// line names it: "held by another program"; "held without sharing by another program".
extern const char busy_open_words[];
// The same hold as --check names its cause: "lease held" (a share's oplock); "held without sharing".
extern const char host_hold_words[];
// The separator of directories in a path as the host shows it: "/" or "\".
extern const char host_separator[];

}  // namespace runtime
