// The Windows part of torvane.exe's usage: the data path is a Windows path, and the manual is
// the README.txt of the zip (standard output in text mode ends each line in CR LF).
#include "logon/usage.h"

namespace logon {

const char usage_data_path[] =
    "that renegade.dat names: C:\\RG\\DATA\\ is that very directory, as on DOS; only\n"
    "where it does not exist is RG\\DATA looked for at or above the current\n"
    "directory. \\\\server\\share\\RG\\DATA\\ is that share's directory. A failed file\n"
    "operation appends a report to ERROR.LOG in the current directory and leaves an\n"
    "error panel on the screen.\n";

const char usage_manual[] = "README.txt, beside torvane.exe in the zip";

}  // namespace logon
