/*
 * Defines the hook pointers, null from static initialisation, so before any constructor runs.
 */
#include "runtime/break_hook.h"

namespace runtime {

void (*before_text_read)() = nullptr;
void (*during_file_wait)() = nullptr;
void (*file_wait_notice)(const char* line) = nullptr;

}  // namespace runtime
