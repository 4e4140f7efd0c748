// The rules for links that are the run's own, not the host's: whose symbolic links a run follows,
// decided here once for every backend, which only report a link's owner (LinkInfo). And whether
// the host keeps a user from giving a second name (a hard link) to a file that user may
// not write: Linux does where fs.protected_hardlinks is 1 (systemd's default, Debian's), not
// where it is 0 (the kernel's own default); Windows asks for the right to write the file's
// attributes before it links it. Where the host does not, another user can make a file of
// root's one of the BBS's names, so a run refuses a file of more than one name (file_access.h).
// One file per platform: link_rules_posix.cpp, link_rules_windows.cpp.
#pragma once
#include <cstdint>

#include "runtime/file_ops.h"

namespace runtime {

// Whether a run follows a link of this owner (LinkOwner, with its number for owner_numbered):
// the run's own user's and the system's (root, Administrators, LocalSystem) are followed, any
// other's refused. run_user is the number the run's user has (POSIX: the effective uid).
bool owner_trusted(int owner_kind, uint32_t owner_uid, uint32_t run_user);
// Whether this run follows the link, judged by its owner as the backend reported it.
bool link_trusted(const LinkInfo& link);
// The run's user's number, as owner_numbered links are compared with (the platform's file).
uint32_t host_run_user();

// The host's rule, asked once per run and then kept.
bool hard_links_protected();
// For tests: the answer hard_links_protected gives from now on (0 or 1), or -1 to ask the host.
void set_hard_links_protected(int answer);
// The host's own answer, asked each time (the platform's file).
bool host_hard_links_protected();

}  // namespace runtime
