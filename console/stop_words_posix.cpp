// POSIX: the request to end a run is SIGTERM, from kill or a shutdown.
#include "console/stop_words.h"

namespace console {

const char terminate_words[] = "stopped by a terminate signal (SIGTERM)";

}  // namespace console
