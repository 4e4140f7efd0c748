/*
 * Windows wording for --check; the header's extern declarations give these const arrays external
 * linkage.
 */
#include "errors/host_words.h"

namespace errors {

const char host_hold_words[] = "held without sharing";
const char host_separator[] = "\\";

}  // namespace errors
