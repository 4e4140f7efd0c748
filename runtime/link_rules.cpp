#include "runtime/link_rules.h"

namespace runtime {

static int protected_answer = -1;

bool hard_links_protected() {
  if (protected_answer < 0) protected_answer = host_hard_links_protected() ? 1 : 0;
  return protected_answer == 1;
}

void set_hard_links_protected(int answer) { protected_answer = answer < 0 ? -1 : answer != 0 ? 1 : 0; }

}  // namespace runtime
