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
// How many leading characters of an absolute host path (a link's target, '/' between its
// components) are the root it starts from, which hold takes by itself at at_current: 1 for "/",
// 3 for "C:/", the share root of "//server/share/x"; 0 for a relative one.
size_t host_absolute_root_length(const char* path);
// Where the host has drives, the root a rooted DOS path on drive (0: the current one) stands on,
// written to out ("C:/"); its length, or 0 on a host without drives, which finds the directory
// by the resolver's search alone.
size_t host_drive_root(char drive, char* out, size_t out_size);
// Where the host has shares, how many leading characters of a path that begins with "//" are
// its share root ("//server/share/"), always 2 or more; 0 on a host without shares.
size_t host_share_root_length(const char* path);
// Whether the host's names are bytes of no fixed character set (POSIX), so that a directory
// copied from DOS byte for byte holds the code page 437 bytes themselves; false where names
// are characters (Windows: UTF-16).
bool host_names_may_be_bytes();

// A host path ('/' between its components) as the host's own messages write it, into out: on
// POSIX as it is; on Windows with '\\' between the components and each component below the root
// spelt as it lies on disk (the drive, a share's server and share name as they are). A component
// that cannot be looked at is kept as asked. Returns false when it does not fit out_size.
bool host_display_path(const char* path, char* out, size_t out_size);

}  // namespace runtime
