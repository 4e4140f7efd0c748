// What torvane.exe says for --help and --version on Windows, where the data path is a Windows
// path and the manual is the README.txt of the zip (standard output in text mode ends each line
// in CR LF). usage_posix.cpp is the POSIX build's.
#include "logon/usage.h"

namespace logon {

const char usage[] =
    "Usage: torvane [-h | --help | -? | /? | -V | --version | --check]\n"
    "\n"
    "Records a logon made at the console of a Renegade BBS (10-05 Exp, 05-11 Exp).\n"
    "Run it in the BBS's main directory. It asks two questions, answered with Y or N:\n"
    "  Do you wish to logon localy?  Y puts your record at the top of laston.dat.\n"
    "  Do you wish to update files?  Y adds one to today's count in history.dat and\n"
    "                                sets the system counter in renegade.dat to 1.\n"
    "\n"
    "Reads torvane.cfg (line 1 your name, line 2 your location) and renegade.dat in\n"
    "the current directory, and finds history.dat and laston.dat in the data path\n"
    "that renegade.dat names: C:\\RG\\DATA\\ is that very directory, as on DOS; only\n"
    "where it does not exist is RG\\DATA looked for at or above the current\n"
    "directory. \\\\server\\share\\RG\\DATA\\ is that share's directory. A failed file\n"
    "operation appends a report to ERROR.LOG in the current directory and leaves an\n"
    "error panel on the screen.\n"
    "\n"
    "  -h, --help, -?, /?   show this help; nothing is read or changed\n"
    "  -V, --version        show the version; nothing is read or changed\n"
    "  --check              say what a run answered Y, Y would meet here: each file\n"
    "                       found, where the data path leads, and the exit code that\n"
    "                       run would end with; nothing is written or created\n"
    "\n"
    "Files, keys, locking and exit codes: README.txt, beside torvane.exe in the zip\n";

}  // namespace logon
