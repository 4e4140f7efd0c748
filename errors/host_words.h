// The host's own words in what --check says: one file per platform (host_words_posix.cpp,
// host_words_windows.cpp), so that a finding reads as the sysop's system speaks.
#pragma once

namespace errors {

// What holds a file open against a run's own open: "lease held" on POSIX (a share's oplock),
// "held without sharing" on Windows.
extern const char host_hold_words[];
// The separator of directories in a path as the host shows it: "/" or "\".
extern const char host_separator[];

}  // namespace errors
