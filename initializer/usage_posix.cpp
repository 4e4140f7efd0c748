// The POSIX host's part of kelpward's usage: the break key, the manual page.
#include "initializer/usage.h"

namespace initializer {

const char usage_break_keys[] = "Ctrl-C";
const char usage_manual[] = "man kelpward";

}  // namespace initializer
