#include "runtime/link_rules.h"

namespace runtime {

static int protected_answer = -1;

bool hard_links_protected() {
  if (protected_answer < 0) protected_answer = host_hard_links_protected() ? 1 : 0;
  return protected_answer == 1;
}

// The kernel's own rule (fs.protected_symlinks) trusts the owner of a sticky directory; a BBS tree
// is owned by exactly the user who must not lead root out of it. So a link is trusted only when
// it is this run's user's or the system's.
bool owner_trusted(int owner_kind, uint32_t owner_uid, uint32_t run_user) {
  switch (owner_kind) {
    case owner_numbered: return owner_uid == 0 || owner_uid == run_user;
    case owner_run_user:
    case owner_administrators:
    case owner_local_system: return true;
    default: return false;
  }
}

bool link_trusted(const LinkInfo& link) { return owner_trusted(link.owner_kind, link.owner_uid, host_run_user()); }

void set_hard_links_protected(int answer) { protected_answer = answer < 0 ? -1 : answer != 0 ? 1 : 0; }

}  // namespace runtime
