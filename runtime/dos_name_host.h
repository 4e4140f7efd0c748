// The host's side of the DOS-name resolver, one file per platform (dos_name_posix.cpp,
// dos_name_windows.cpp). Host paths here have '/' between their components.
#pragma once
#include <cstddef>

namespace runtime {

// The current directory. Returns false when it cannot be had or does not fit out_size.
bool host_current_directory(char* out, size_t out_size);
// How many leading characters of a path are its root, which the search for an ancestor never
// takes away: 1 for "/", 3 for "C:/".
size_t host_root_length(const char* path);
// Where the host has drives, the root a rooted DOS path on drive (0: the current one) stands on,
// written to out ("C:/"); its length, or 0 on a host without drives, which finds the directory
// by the resolver's search alone.
size_t host_drive_root(char drive, char* out, size_t out_size);

}  // namespace runtime
