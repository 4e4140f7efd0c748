/*
 * Defines the Windows wording; the escaped separator is a single backslash.
 */
#include "runtime/host_words.h"

namespace runtime {

const char busy_open_words[] = "held without sharing by another program";
const char host_hold_words[] = "held without sharing";
const char host_separator[] = "\\";

}  // namespace runtime
