/*
 * Defines the POSIX wording; a const array needs the header's extern to link elsewhere.
 */
#include "runtime/host_words.h"

namespace runtime {

const char busy_open_words[] = "held by another program";
const char host_hold_words[] = "lease held";
const char host_separator[] = "/";

}  // namespace runtime
