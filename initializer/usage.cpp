#include "initializer/usage.h"

namespace initializer {

namespace {

// At most 23 lines of at most 79 columns with either host's part, so that on an 80 x 25 console
// the "Usage:" line stays on the screen with the prompt below the last line.
const char usage_head[] =
    "Usage: kelpward [-h | --help | -? | /? | -V | --version | --check]\n"
    "\n"
    "Creates a fresh laston.dat for a Renegade BBS (10-05 Exp, 05-11 Exp).\n"
    "Run it in the BBS's data directory: it replaces laston.dat there (its name in\n"
    "any case) with a single record that names the BBS and Kelpward. It asks\n"
    "nothing, and the old list of last callers is lost.\n";

const char usage_options[] =
    " stops it.\n"
    "\n"
    "  -h, --help, -?, /?   show this help; nothing is read or changed\n"
    "  -V, --version        show the version; nothing is read or changed\n"
    "  --check              say whether a run could replace laston.dat here, and\n"
    "                       the exit code it would end with; nothing is changed\n"
    "\n"
    "Any other argument is refused with exit code 87, before anything is read or\n"
    "changed.\n"
    "\n"
    "Files, locking and exit codes: ";

// Order matters, as the pieces join in mid-line; "\n" closes the manual's line and nullptr marks
// the end.
const char* const usage[] = {usage_head, usage_break_keys, usage_options, usage_manual, "\n", nullptr};

}  // namespace

const runtime::ToolCommandLine command_line = {
    "kelpward", usage,
    // The same on every host: the name, the version its banner shows, then the package's.
    "kelpward " KELPWARD_VERSION " (renegade-tools " RG_PACKAGE_VERSION ")\n",
    runtime::OtherArguments::refused,
};

}  // namespace initializer
