// Reads terminal output back: the parameters of its SGR sequences (CSI ... m).
#pragma once
#include <string>
#include <vector>

namespace testing_support {

// Every SGR parameter in the output, in order; an empty parameter counts as 0.
std::vector<int> sgr_parameters(const std::string& out);

// Whether an SGR parameter sets a foreground or background colour (30-49, 90-107).
inline bool sets_colour(int p) { return (p >= 30 && p <= 49) || (p >= 90 && p <= 107); }

// Whether the MS-DOS console driver (ANSI.SYS), which PC-ANSI terminals follow, takes an SGR
// parameter for what the tools draw: reset, bright foreground, blink and the eight colours of each.
inline bool ansi_sys_parameter(int p) { return p == 0 || p == 1 || p == 5 || (p >= 30 && p <= 37) || (p >= 40 && p <= 47); }

}  // namespace testing_support
