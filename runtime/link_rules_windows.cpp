// Windows lets a user give a second name to a file the user may only read: CreateHardLinkW asks
// for the right to write the file's attributes, but the system call beneath it
// (NtSetInformationFile with FileLinkInformation) asks for no right on the file itself, only
// sandboxed processes are kept from it. So nothing keeps another user from linking a file of the
// administrators' into the tree.
#include "runtime/link_rules.h"

namespace runtime {

bool host_hard_links_protected() { return false; }

// Windows numbers no users: its backend tells an owner by what its SID is, never by a number,
// so no link is owner_numbered and this number matches none.
uint32_t host_run_user() { return UINT32_MAX; }

}  // namespace runtime
