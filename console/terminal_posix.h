// What the POSIX terminal device tells the rest of the console beyond its table.
#pragma once
#include "console/output_encoding.h"

namespace console {

// The encoding the terminal wants: chosen at the first call from TERM and the character set of
// the locale that LC_ALL, LC_CTYPE and LANG name (setlocale, nl_langinfo), then kept for the run.
// The process's own locale is left as it was.
OutputEncoding terminal_encoding();
// The colours the terminal takes: chosen from TERM alone (colour_dialect_for).
ColourDialect terminal_colours();

}  // namespace console
