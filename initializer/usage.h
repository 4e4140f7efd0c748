// What kelpward says for --help and --version, and how it takes its other arguments.
#pragma once

#include "initializer/version.h"
#include "runtime/command_line.h"

namespace initializer {

// The keys that stop a run, and where the manual is: the host's own.
extern const char usage_break_keys[];
extern const char usage_manual[];

extern const runtime::ToolCommandLine command_line;

}  // namespace initializer
