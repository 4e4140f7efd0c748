#include "runtime/break_hook.h"

namespace runtime {

void (*before_text_read)() = nullptr;

}  // namespace runtime
