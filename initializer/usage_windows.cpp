// What kelpward.exe says for --help and --version on Windows, where the manual is the README.txt
// of the zip. usage_posix.cpp is the POSIX build's.
#include "initializer/usage.h"

namespace initializer {

const char usage[] =
    "Usage: kelpward [-h | --help | -? | /? | -V | --version | --check]\n"
    "\n"
    "Creates a fresh laston.dat for a Renegade BBS (10-05 Exp, 05-11 Exp).\n"
    "Run it in the BBS's data directory: it replaces laston.dat there (its name in\n"
    "any case) with a single record that names the BBS and Kelpward. It asks\n"
    "nothing, and the old list of last callers is lost. Ctrl-C or Ctrl-Break stops it.\n"
    "\n"
    "  -h, --help, -?, /?   show this help; nothing is read or changed\n"
    "  -V, --version        show the version; nothing is read or changed\n"
    "  --check              say whether a run could replace laston.dat here, and\n"
    "                       the exit code it would end with; nothing is changed\n"
    "\n"
    "Files, locking and exit codes: README.txt, beside kelpward.exe in the zip\n";

}  // namespace initializer
