/*
 * Scans the build's site table in order; of sites sharing an address, the first wins.
 */
#include "errors/error_sites.h"

namespace errors {

const ErrorSite* find_error_site(uint16_t segment, uint16_t offset) {
  for (const ErrorSite* s = error_sites_begin(); s != error_sites_end(); ++s)
    if (s->segment == segment && s->offset == offset) return s;
  return nullptr;
}

}  // namespace errors
