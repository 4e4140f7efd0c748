// What the Windows file system's backend tells the rest of runtime/ beyond its table.
#pragma once
#include <windows.h>

#include <cstddef>

namespace runtime {

// An account as the host names it, into out (n bytes): "DOMAIN\name", or "an unknown account"
// where the system has no name for the SID (or there is none).
void name_account(PSID sid, char* out, size_t n);
// The account this process runs as (its token's user), read from the system once; null where
// the token cannot be read.
PSID run_account();
// What an owner's SID is, as a link's owner is reported (LinkOwner, file_ops.h): the run's own
// account, the Administrators group, LocalSystem, or another.
int owner_kind_of(PSID owner);

}  // namespace runtime
