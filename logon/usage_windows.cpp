// The Windows part of torvane.exe's usage: the data path is a Windows path, and the manual is
// the README.txt of the zip (standard output in text mode ends each line in CR LF).
#include "logon/usage.h"

namespace logon {

const char usage_data_path[] =
    "(C:\\RG\\DATA\\ is that very directory, as on DOS, else RG\\DATA at or above this\n"
    "one; \\\\server\\share\\RG\\DATA\\ is that share's directory). A failed file\n"
    "operation adds a report to ERROR.LOG here and shows an error panel.\n";

const char usage_manual[] = "README.txt, beside torvane.exe in the zip";

}  // namespace logon
