// The Windows part of kelpward.exe's usage: both break keys, and the manual is the README.txt of
// the zip.
#include "initializer/usage.h"

namespace initializer {

const char usage_break_keys[] = "Ctrl-C or Ctrl-Break";
const char usage_manual[] = "README.txt, beside kelpward.exe in the zip";

}  // namespace initializer
