#include "logon/usage.h"

namespace logon {

namespace {

// At most 23 lines of at most 79 columns with either host's part, so that on an 80 x 25 console
// the "Usage:" line stays on the screen with the prompt below the last line.
const char usage_head[] =
    "Usage: torvane [-h | --help | -? | /? | -V | --version | --check]\n"
    "\n"
    "Records a logon made at the console of a Renegade BBS (10-05 Exp, 05-11 Exp).\n"
    "Run it in the BBS's main directory. It asks two questions, answered Y or N:\n"
    "  Do you wish to logon localy?  Y puts your record at the top of laston.dat.\n"
    "  Do you wish to update files?  Y adds one to today's count in history.dat\n"
    "                                and sets renegade.dat's system counter to 1.\n"
    "Reads torvane.cfg (line 1 your name, line 2 your location) and renegade.dat\n"
    "here, and finds history.dat and laston.dat in the data path renegade.dat names\n";

const char usage_options[] =
    "\n"
    "  -h, --help, -?, /?   show this help; nothing is read or changed\n"
    "  -V, --version        show the version; nothing is read or changed\n"
    "  --check              say what a run answered Y, Y would meet here: each file,\n"
    "                       the data path, the exit code; nothing is written\n"
    "\n"
    "Other words and switches are ignored, as batch files pass some; any other \"--\"\n"
    "argument, and these options spelt otherwise (/check, -c, /H), are\n"
    "refused with exit code 87 before anything is read or changed.\n"
    "Files, keys, locking and exit codes: ";

// Printed in this order up to the nullptr, without which the loop would read past the array; "\n"
// ends the manual's line.
const char* const usage[] = {usage_head, usage_data_path, usage_options, usage_manual, "\n", nullptr};

}  // namespace

// The policy for other arguments must agree with the closing paragraph of usage_options: /N1 is
// ignored, -ver is refused with 87.
const runtime::ToolCommandLine command_line = {
    "torvane", usage,
    // The same on every host: the name, the version its banner shows, then the package's.
    "torvane " TORVANE_VERSION " (renegade-tools " RG_PACKAGE_VERSION ")\n",
    runtime::OtherArguments::ignored_unless_guesses,
};

}  // namespace logon
