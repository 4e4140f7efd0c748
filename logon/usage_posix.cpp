// The POSIX host's part of torvane's usage: the data path under the current directory, the
// manual page.
#include "logon/usage.h"

namespace logon {

const char usage_data_path[] =
    "(C:\\RG\\DATA\\ is RG/DATA at or above here; names match in any case). A failed\n"
    "file operation adds a report to ERROR.LOG here and shows an error panel.\n";

const char usage_manual[] = "man torvane";

}  // namespace logon
