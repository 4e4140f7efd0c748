// Windows: the request to end a run is the console closing, a logoff or a shutdown (which the
// console device reports as SIGTERM).
#include "console/stop_words.h"

namespace console {

const char terminate_words[] = "stopped: the console closed, or Windows logs off or shuts down";

}  // namespace console
