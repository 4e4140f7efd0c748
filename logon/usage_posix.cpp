// The POSIX host's part of torvane's usage: the data path under the current directory, the
// manual page.
#include "logon/usage.h"

namespace logon {

const char usage_data_path[] =
    "that renegade.dat names (C:\\RG\\DATA\\ is RG/DATA at or above the current\n"
    "directory; names match in any case). A failed file operation appends a report\n"
    "to ERROR.LOG in the current directory and leaves an error panel on the screen.\n";

const char usage_manual[] = "man torvane";

}  // namespace logon
