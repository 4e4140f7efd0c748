/*
 * Defines the POSIX wording; the header's extern gives the const array external linkage.
 */
#include "runtime/held_words.h"

namespace runtime {

const char busy_open_words[] = "held by another program";

}  // namespace runtime
