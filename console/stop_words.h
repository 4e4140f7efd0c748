// What a stop's line calls the host's request to end a run: the one cause whose words differ
// between the hosts (stop_words_posix.cpp, stop_words_windows.cpp).
#pragma once

namespace console {

extern const char terminate_words[];

}  // namespace console
