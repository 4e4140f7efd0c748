// What the POSIX file system's backend tells the rest of runtime/ beyond its table.
#pragma once
#include <sys/types.h>

#include <cstddef>

namespace runtime {

// A user as the host names it, into out (n bytes): "uid 1000 (bbs)", the name cut at 40
// characters, or "uid 1000" where the user database has no name for it.
void name_user(uid_t uid, char* out, size_t n);

}  // namespace runtime
