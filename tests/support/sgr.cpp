/*
 * Scans terminal output for escape sequences that end in m and collects their numeric parameters.
 */
#include "tests/support/sgr.h"

#include <cstdlib>

namespace testing_support {

std::vector<int> sgr_parameters(const std::string& out) {
  std::vector<int> found;
  for (size_t i = out.find("\x1b["); i != std::string::npos; i = out.find("\x1b[", i + 1)) {
    size_t j = i + 2;
    while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';' || out[j] == ':')) ++j;
    // Skips sequences with another final byte, such as cursor moves, and one cut off by the end of
    // the output.
    if (j >= out.size() || out[j] != 'm') continue;
    std::string params = out.substr(i + 2, j - i - 2);
    // The <= gives an empty list one round, so "ESC[m" yields 0; "1;;31" yields 1, 0, 31.
    for (size_t at = 0; at <= params.size();) {
      size_t end = params.find_first_of(";:", at);
      if (end == std::string::npos) end = params.size();
      found.push_back(end > at ? std::atoi(params.substr(at, end - at).c_str()) : 0);
      at = end + 1;
    }
  }
  return found;
}

}  // namespace testing_support
