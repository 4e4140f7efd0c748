/*
 * Defines the Windows wording; the header's extern gives the const array external linkage.
 */
#include "runtime/held_words.h"

namespace runtime {

const char busy_open_words[] = "held without sharing by another program";

}  // namespace runtime
