// Reads terminal output back: the parameters of its SGR sequences (CSI ... m).
#pragma once
#include <string>
#include <vector>

namespace testing_support {

// Every SGR parameter in the output, in order; an empty parameter counts as 0.
std::vector<int> sgr_parameters(const std::string& out);

// Whether an SGR parameter sets a foreground or background colour (30-49, 90-107).
inline bool sets_colour(int p) { return (p >= 30 && p <= 49) || (p >= 90 && p <= 107); }

}  // namespace testing_support
